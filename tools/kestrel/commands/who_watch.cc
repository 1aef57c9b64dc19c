#include "kestrel/commands/who_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string_view>

#include "kestrel/commands/exit_status.h"
#include "kestrel/views/node_table.h"
#include "platform/cp437.h"
#include "platform/terminal_posix.h"

namespace nodlog::kestrel {
namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                    IN_MOVE_SELF;
// While a directory cannot be watched (it is gone), it is looked for this often.
constexpr int kRetryMilliseconds = 2000;
// Changes come in bursts (a file written, then renamed): the screen waits this long for
// the burst to end.
constexpr int kSettleMilliseconds = 100;

// The first `cols` glyphs of a UTF-8 line.
std::string CutToWidth(std::string_view line, int cols) {
  size_t at = 0;
  for (int glyphs = 0; at < line.size() && glyphs < cols; ++glyphs) {
    do {
      ++at;
    } while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80);
  }
  return std::string(line.substr(0, at));
}

std::string ClockNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%m-%d-%Y %H:%M", &local);
  return text;
}

// Milliseconds to the start of the next minute of the clock.
int ToNextMinute() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto into = std::chrono::duration_cast<std::chrono::milliseconds>(now) % 60000;
  return static_cast<int>(60000 - into.count()) + 50;
}

// Empties the inotify queue without waiting.
void Drain(int fd) {
  alignas(inotify_event) char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

class Watch {
 public:
  Watch(const std::vector<std::string>& environment, const std::string& working_dir)
      : file_(environment, working_dir), inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~Watch() {
    if (inotify_ >= 0) close(inotify_);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  int Run() {
    for (;;) {
      Draw();
      const bool all_watched = WatchDirectories();
      for (bool redraw = false; !redraw;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {inotify_, POLLIN, 0}};
        const int timeout = all_watched ? ToNextMinute() : kRetryMilliseconds;
        const int ready = poll(fds, inotify_ >= 0 ? 2 : 1, timeout);
        if (ready == 0) break;
        if (ready < 0) continue;  // a signal: its handler decides
        if (fds[0].revents & (POLLHUP | POLLERR)) return End(kExitNotDone);
        for (std::optional<int> key; (key = terminal_.ReadKey());) {
          if (*key == 'q' || *key == 'Q' || *key == 3) return End(kExitDone);
        }
        if (inotify_ >= 0 && (fds[1].revents & POLLIN)) {
          poll(nullptr, 0, kSettleMilliseconds);
          Drain(inotify_);
          redraw = true;
        }
      }
    }
  }

 private:
  void Draw() {
    std::vector<NodeLine> lines;
    std::string error;
    std::string text =
        "kestrel who --watch: " + Cp437StringToUtf8(file_.home()) + "  " + ClockNow() + "\n\n";
    if (file_.Read(lines, error)) {
      text += NodeTable(lines);
    } else {
      text += Cp437StringToUtf8(error) + "\nStill watching: drawn again when the files change.\n";
    }
    text += "\nq: quit\n";
    const PosixTerminal::Size size = terminal_.GetSize();
    const int cols = size.cols > 0 ? size.cols : 80;
    const int rows = size.rows > 0 ? size.rows : 25;
    std::string screen = "\x1b[H\x1b[2J";
    int drawn = 0;
    for (size_t start = 0; start < text.size() && drawn < rows; ++drawn) {
      const size_t end = text.find('\n', start);
      if (drawn > 0) screen += "\r\n";
      screen += CutToWidth(std::string_view(text).substr(start, end - start), cols);
      start = end + 1;
    }
    terminal_.Write(screen);
    terminal_.NoteDrawnRows(drawn);
  }

  // Watches every directory that the last reading looked at; false when one cannot be
  // watched now.
  bool WatchDirectories() {
    if (inotify_ < 0) return false;
    bool all = true;
    for (const std::string& dir : file_.WatchedDirs()) {
      if (inotify_add_watch(inotify_, dir.c_str(), kWatchedEvents) < 0) all = false;
    }
    return all;
  }

  int End(int status) {
    terminal_.Write("\r\n");
    terminal_.Restore();
    return status;
  }

  WhoFile file_;
  PosixTerminal terminal_;
  int inotify_;
};

}  // namespace

void RunWhoWatch(Invocation& inv) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw CommandError{"--watch draws on a terminal: standard input and output must be one"};
  }
  Watch watch(inv.environment, inv.WorkingDir());
  inv.status = watch.Run();
}

}  // namespace nodlog::kestrel
