#ifndef NODLOG_TOOLS_KESTREL_READING_QUIET_PLATFORM_H_
#define NODLOG_TOOLS_KESTREL_READING_QUIET_PLATFORM_H_

#include <string>
#include <vector>

#include "platform/host_files_platform.h"
#include "platform/host_names.h"
#include "platform/posix_files.h"
#include "records/home_dir.h"

namespace nodlog::kestrel {

// The host as nodlog sees it, for looking at a board without running the program: the same
// files and drive mapping (PosixFiles over the HostNames of `environment` and `working_dir`),
// but a screen that nobody sees, no keys, silent tones and a clock that moves only by waits.
class QuietPlatform : public HostFilesPlatform {
 public:
  QuietPlatform(std::vector<std::string> environment, std::string working_dir);

  HostNames& Names() { return files_.Names(); }

  std::string CommandTail() override { return ""; }
  const std::vector<std::string>& Environment() override { return environment_; }
  ScreenBuffer& Screen() override { return screen_; }
  void Flush() override {}
  std::optional<int> ReadKey() override { return std::nullopt; }
  MouseState ReadMouse() override { return {}; }
  void HideMousePointer() override {}
  double Ticks() override { return ticks_; }
  void Sleep(double seconds) override { ticks_ += seconds * kTicksPerSecond; }
  std::string Date() override;
  std::string Time() override;
  void Tone(int, double ticks) override { ticks_ += ticks; }
  bool ShareInstalled() override { return true; }
  bool NovellPresent() override { return false; }
  MemoryFigures Memory() override { return {}; }
  void Finish() override {}
  void NoteEnd(std::string_view) override {}

 private:
  PosixFiles& Files() override { return files_; }

  std::vector<std::string> environment_;
  PosixFiles files_;
  ScreenBuffer screen_;
  double ticks_ = 0;
};

// The home directory nodlog finds with the environment of `platform`, looking for
// Kestrel.exe and Kestrel.dat on it.
HomeDirSearch BoardHomeDir(QuietPlatform& platform);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_QUIET_PLATFORM_H_
