#ifndef NODLOG_TESTS_FAKE_PLATFORM_H_
#define NODLOG_TESTS_FAKE_PLATFORM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_files_platform.h"
#include "platform/posix_files.h"

namespace nodlog::testing {

// The whole platform for in-process tests. Files are real files through the host's path
// mapping (drives from the KESTREL_DRIVE_X strings of `environment`, relative paths from
// `working_dir`), so boards made by the board builder in a temporary directory serve as
// they are; failures can be injected per path and operation. The clock is virtual: a
// sleep or tone advances it and costs no real time. Keys and mouse are scripted by tick.
class FakePlatform : public HostFilesPlatform {
 public:
  enum class FileOp { kOpen, kRead, kWrite, kRemove };

  struct Tone {
    int frequency;
    double ticks;
    double at;  // virtual tick at which it started
  };
  struct OpenRecord {
    std::string path;  // as the program gave it
    FileMode mode;
    FileAccess access;
  };

  FakePlatform();
  ~FakePlatform() override;

  // --- set up by the test
  std::string command_tail;
  std::vector<std::string> environment;  // "NAME=value"
  std::string working_dir = "/";         // host directory
  bool share_installed = true;
  bool novell_present = false;
  std::string date = "03-06-1994";
  std::string time = "14:35:00";
  MemoryFigures memory{65536, 262144, 2048};

  // A key that becomes available once the virtual clock reaches `tick`.
  void PressKeyAt(double tick, int key);
  // The mouse reads `state` from virtual tick `tick` on (until a later entry).
  void MouseAt(double tick, MouseState state);
  // The next `count` operations `op` on a path containing `path_part` (case-blind) fail
  // with `number`; count -1 fails them all.
  void InjectFailure(std::string path_part, FileOp op, int16_t number, int count = 1);

  // --- recorded
  double now = 0;  // virtual timer ticks
  std::vector<Tone> tones;
  std::vector<double> sleeps;  // seconds asked for
  std::vector<OpenRecord> opens;
  int key_reads = 0;
  bool finished = false;
  bool mouse_hidden = false;
  std::vector<std::string> end_notes;  // the lines of NoteEnd
  ScreenBuffer screen;

  // The screen as 25 lines of text (CP437 bytes, trailing blanks kept).
  std::string ScreenText() const;

  // --- Platform
  std::string CommandTail() override;
  const std::vector<std::string>& Environment() override;
  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) override;
  bool CanOpenForReading(const std::string& path) override;
  void Remove(const std::string& path) override;
  ScreenBuffer& Screen() override { return screen; }
  void Flush() override {}
  std::optional<int> ReadKey() override;
  MouseState ReadMouse() override;
  void HideMousePointer() override { mouse_hidden = true; }
  double Ticks() override { return now; }
  void Sleep(double seconds) override;
  std::string Date() override { return date; }
  std::string Time() override { return time; }
  void Tone(int frequency, double ticks) override;
  bool ShareInstalled() override { return share_installed; }
  bool NovellPresent() override { return novell_present; }
  MemoryFigures Memory() override { return memory; }
  void Finish() override { finished = true; }
  void NoteEnd(std::string_view line) override { end_notes.emplace_back(line); }

  // Throws the injected failure for (path, op) if one is due. CanOpenForReading is false
  // while a kOpen failure is due for the path (without using it up).
  void MaybeFail(const std::string& path, FileOp op);
  // Throws std::logic_error when `path` maps to a host file outside the temporary directory:
  // a test that forgot to map its board must not write into the host's own directories.
  void RefuseWriteOutsideTemp(const std::string& path);

 private:
  struct Injection {
    std::string path_part;
    FileOp op;
    int16_t number;
    int count;
  };
  struct Key {
    double tick;
    int key;
  };
  struct Mouse {
    double tick;
    MouseState state;
  };
  // The host files as `environment` and `working_dir` now say.
  PosixFiles& Files() override;
  Injection* DueInjection(const std::string& path, FileOp op);

  std::vector<Injection> injections_;
  std::vector<Key> keys_;
  std::vector<Mouse> mouse_;
  std::unique_ptr<PosixFiles> files_;
  std::vector<std::string> files_environment_;
  std::string files_working_dir_;
};

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_FAKE_PLATFORM_H_
