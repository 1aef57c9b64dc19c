#ifndef NODLOG_PLATFORM_PLATFORM_H_
#define NODLOG_PLATFORM_PLATFORM_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/screen_buffer.h"

namespace nodlog {

// How a channel is opened, as in BASIC: line input, output (truncate), append, or
// byte/record access. kBinaryExisting is byte access to a file that must exist already:
// it creates nothing, and its channel is a kBinary one.
enum class FileMode { kInput, kOutput, kAppend, kBinary, kBinaryExisting };
enum class FileAccess { kRead, kWrite, kReadWrite };

// An open file. Every operation that fails throws Failure with its failure number.
// Writes go to the file at once (no buffering), so a failure surfaces at the write that
// caused it. Destroying the channel closes the file.
class FileChannel {
 public:
  virtual ~FileChannel() = default;

  // Length of the file in bytes.
  virtual int64_t Length() = 0;

  // kBinary: reads up to n bytes starting at the 1-based byte position; fewer when the file
  // ends first. A position below 1 is Failure 63. A region that another process holds under
  // a conflicting lock is Failure 70.
  virtual std::string Get(int64_t position, size_t n) = 0;
  // kBinary: Get into the caller's own bytes, up to `into.size()` of them; returns how many
  // were read (fewer when the file ends first), the rest of `into` left as it was. The same
  // failures as Get. A reader of a whole file reuses one buffer this way, with no string
  // made or cleared for each read.
  virtual size_t GetInto(int64_t position, std::span<char> into) {
    const std::string bytes = Get(position, into.size());
    std::copy(bytes.begin(), bytes.end(), into.begin());
    return bytes.size();
  }
  // kBinary: writes the bytes at the 1-based position, extending the file as needed.
  virtual void Put(int64_t position, std::string_view bytes) = 0;

  // kInput: true when nothing is left to read.
  virtual bool AtEnd() = 0;
  // kInput: the next line without its end (CR LF, a lone CR or a lone LF ends a line; a last
  // line without an end counts), at most its first 32767 bytes: the rest of a longer line is
  // skipped. Reading when nothing is left is Failure 62.
  virtual std::string ReadLine() = 0;

  // kOutput / kAppend: writes the bytes at the end of the file.
  virtual void Write(std::string_view bytes) = 0;

  // An exclusive guard on the file, held until Unguard or close. Only other guards (and a
  // lock of the whole file) conflict with it: it never conflicts with reads, writes or
  // opens. It makes a test-and-create step of a shared file atomic across processes. It is
  // never waited for: while another holds it, Guard is Failure 70, retried by the trap.
  virtual void Guard() = 0;
  virtual void Unguard() = 0;

  // True when the open of this channel made the file: it was not there before, for any
  // process on any machine (an exclusive create, which a file server decides).
  virtual bool CreatedByOpen() const { return false; }
  // True when Length may lag behind what another machine wrote (a network file system whose
  // client caches attributes): there a short length is no proof that the file is short.
  virtual bool LengthMayLag() const { return false; }
};

struct MouseState {
  int row = 0;
  int col = 0;
  bool left = false;  // true while held down
  bool right = false;
};

// Figures for the out-of-memory report, in bytes.
struct MemoryFigures {
  int64_t string_space = 0;
  int64_t free_memory = 0;
  int64_t free_stack = 0;
};

// Timer ticks per second of the PC's clock.
inline constexpr double kTicksPerSecond = 18.2065;

// Everything the program asks of its host: DOS-like files and paths, the text screen,
// keyboard and mouse, clock, speaker, sharing probes. Paths are DOS paths (drive letters,
// backslashes, case-blind names); the implementation maps them to the host.
class Platform {
 public:
  virtual ~Platform() = default;

  // --- process
  // The command tail: the program's arguments joined with one blank each.
  virtual std::string CommandTail() = 0;
  // The environment strings "NAME=value", in their order; the platform keeps them for its
  // life.
  virtual const std::vector<std::string>& Environment() = 0;

  // --- files
  // Opens a channel. kBinary creates a missing file, even for kRead; kInput and
  // kBinaryExisting of a missing file are Failure 53; kOutput truncates; kAppend creates.
  // Sharing is always deny-none. Only a regular file is opened: a FIFO, device, directory
  // or socket there is Failure 75, found without waiting.
  virtual std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                            FileAccess access) = 0;
  // True iff the file can be opened for reading now: false for a directory, a missing
  // file, an unmapped drive, or a file another process holds under an exclusive flock (a
  // share mode that denies others). A record lock, of any range, does not count. Another
  // special file (FIFO, device, socket) is there: true, so that its Open fails by name.
  // Never waits. May throw when the look itself fails; FileExists (support/files.h), its
  // caller, takes anything thrown for false.
  virtual bool CanOpenForReading(const std::string& path) = 0;
  // Why CanOpenForReading(path) was false, for the sysop, where more can be said than that
  // nothing is there: UnmappedDriveText (platform/path_map.h) for a drive without a
  // mapping, "is a directory" for a directory; empty otherwise. Never waits; throws nothing.
  virtual std::string WhyAbsent(const std::string& /*path*/) { return {}; }
  // Deletes the file; throws Failure when it cannot.
  virtual void Remove(const std::string& path) = 0;

  // --- screen
  virtual ScreenBuffer& Screen() = 0;
  // Shows the screen's changed cells now. Waits, tones and the end of the run do it too.
  virtual void Flush() = 0;

  // --- keyboard and mouse
  // A key if one is waiting; never waits.
  virtual std::optional<int> ReadKey() = 0;
  virtual MouseState ReadMouse() = 0;
  virtual void HideMousePointer() = 0;

  // --- clock
  // Timer ticks since some fixed moment, fractional, monotonic (kTicksPerSecond a second).
  virtual double Ticks() = 0;
  // Sleeps (never spins). Flushes the screen first.
  virtual void Sleep(double seconds) = 0;
  // Today as "MM-DD-YYYY" and the time of day as "HH:MM:SS", local time.
  virtual std::string Date() = 0;
  virtual std::string Time() = 0;

  // --- speaker: a tone of `frequency` Hz lasting `ticks` timer ticks; returns when it ends.
  virtual void Tone(int frequency, double ticks) = 0;

  // --- probes
  virtual bool ShareInstalled() = 0;
  virtual bool NovellPresent() = 0;
  virtual MemoryFigures Memory() = 0;

  // The end of the run: shows the final screen, restores the terminal, writes the screen
  // dump when one was asked for. Called once.
  virtual void Finish() = 0;
  // After Finish, for an end other than a completed run: writes `line` (code page 437
  // text, without its end) as one line to standard error when that is not a terminal, for
  // the batch file's log; on a terminal it writes nothing, the screen having said it.
  virtual void NoteEnd(std::string_view line) = 0;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_PLATFORM_H_
