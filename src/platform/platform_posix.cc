#include "platform/platform_posix.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/host_clock.h"
#include "platform/host_files_platform.h"
#include "platform/posix_files.h"
#include "platform/screen_renderer.h"
#include "platform/terminal_posix.h"

extern char** environ;

namespace nodlog {
namespace {

constexpr std::string_view kScreenDumpVariable = "KESTREL_SCREEN_DUMP=";

std::string WorkingDirectory() {
  // Left unfilled: getcwd writes the path alone.
  for (size_t size = 4096;; size *= 2) {
    const std::unique_ptr<char[]> buf = std::make_unique_for_overwrite<char[]>(size);
    if (getcwd(buf.get(), size) != nullptr) {
      return buf.get();
    }
    if (errno != ERANGE) {
      return "/";
    }
  }
}

// The bytes of memory the system could still give the program (MemAvailable of
// /proc/meminfo); -1 when it does not say.
int64_t AvailableMemory() {
  // Read with plain calls: the C++ streams would cost every run their start-up.
  int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  std::string text(8192, '\0');
  ssize_t n = read(fd, text.data(), text.size());
  close(fd);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  size_t at = text.find("MemAvailable:");
  if (at == std::string::npos) {
    return -1;
  }
  return std::strtoll(text.c_str() + at + 13, nullptr, 10) * 1024;
}

// Writes all of `bytes` unless the descriptor refuses them.
void WriteAll(int fd, std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<size_t>(n);
  }
}

class PosixPlatform : public HostFilesPlatform {
 public:
  PosixPlatform(int argc, char** argv, uintptr_t stack_base)
      : environment_(ReadEnvironment()),
        files_(environment_, WorkingDirectory(), Keeping::kForTheRun),
        stack_base_(stack_base) {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) {
        command_tail_.push_back(' ');
      }
      command_tail_ += argv[i];
    }
    for (const std::string& e : environment_) {
      if (e.compare(0, kScreenDumpVariable.size(), kScreenDumpVariable) == 0 && dump_.empty()) {
        dump_ = e.substr(kScreenDumpVariable.size());
      }
    }
  }
  // The platform of a run lives until the process ends, which closes what is kept open.
  ~PosixPlatform() override {
    Finish();
    files_.LeaveKeptToExit();
  }

  std::string CommandTail() override { return command_tail_; }
  const std::vector<std::string>& Environment() override { return environment_; }

  ScreenBuffer& Screen() override { return screen_; }
  void Flush() override {
    if (terminal_.HasScreen()) {
      // Asked every time, so that a terminal resized during the run is drawn anew.
      const PosixTerminal::Size size = terminal_.GetSize();
      renderer_.SetSize(size.rows, size.cols);
      terminal_.Write(renderer_.Render(screen_));
      terminal_.NoteDrawnRows(renderer_.Rows());
    }
  }

  std::optional<int> ReadKey() override { return terminal_.ReadKey(); }
  MouseState ReadMouse() override { return MouseState{}; }
  void HideMousePointer() override {}

  double Ticks() override { return MonotonicSeconds() * kTicksPerSecond; }
  void Sleep(double seconds) override {
    Flush();
    SleepSeconds(seconds);
  }
  std::string Date() override { return LocalDate(); }
  std::string Time() override { return LocalTime(); }

  void Tone(int frequency, double ticks) override {
    Flush();
    double seconds = ticks / kTicksPerSecond;
    terminal_.StartTone(frequency, seconds);
    SleepSeconds(seconds);
  }

  bool ShareInstalled() override { return true; }
  bool NovellPresent() override { return false; }
  MemoryFigures Memory() override;

  void Finish() override;
  void NoteEnd(std::string_view line) override;

 private:
  static std::vector<std::string> ReadEnvironment() {
    std::vector<std::string> env;
    size_t count = 0;
    for (char** e = environ; e && *e; ++e) {
      ++count;
    }
    env.reserve(count);
    for (char** e = environ; e && *e; ++e) {
      env.emplace_back(*e);
    }
    return env;
  }

  PosixFiles& Files() override { return files_; }

  std::string command_tail_;
  std::vector<std::string> environment_;
  PosixFiles files_;
  ScreenBuffer screen_;
  ScreenRenderer renderer_;
  PosixTerminal terminal_;
  std::string dump_;      // file for the final screen, if asked for
  uintptr_t stack_base_;  // address near the top of the main stack
  bool finished_ = false;
};

MemoryFigures PosixPlatform::Memory() {
  MemoryFigures m;
  // String space: the bytes the allocator holds free for new strings without asking the
  // system for more.
  struct mallinfo2 info = mallinfo2();
  m.string_space = static_cast<int64_t>(info.fordblks);
  m.free_memory = AvailableMemory();
  // Stack: the limit of the main stack less what is in use below the program's start.
  char here = 0;
  uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  int64_t used = static_cast<int64_t>(at < stack_base_ ? stack_base_ - at : at - stack_base_);
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    m.free_stack = static_cast<int64_t>(limit.rlim_cur) - used;
  } else {
    m.free_stack = m.free_memory;
  }
  return m;
}

void PosixPlatform::Finish() {
  if (finished_) {
    return;
  }
  finished_ = true;
  Flush();
  if (terminal_.HasScreen()) {
    terminal_.Write("\x1b[0m");
  }
  terminal_.Restore();
  if (!dump_.empty()) {
    const std::string dump = ScreenDump(screen_);
    // The sysop's own host path, which may well be a pipe or a terminal: opened without
    // waiting (a FIFO nobody reads gets nothing), then written as usual.
    int fd = open(dump_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      close(fd);
      fd = -1;
    }
    if (fd >= 0) {
      WriteAll(fd, dump);
      close(fd);
    }
  }
}

void PosixPlatform::NoteEnd(std::string_view line) {
  if (isatty(STDERR_FILENO)) {
    return;
  }
  // Every byte as its glyph, so a name read from a data file cannot break the line.
  WriteAll(STDERR_FILENO, Cp437StringToUtf8(line) + "\n");
}

}  // namespace

std::unique_ptr<Platform> CreatePosixPlatform(int argc, char** argv) {
  char stack_base = 0;
  return std::make_unique<PosixPlatform>(argc, argv, reinterpret_cast<uintptr_t>(&stack_base));
}

}  // namespace nodlog
