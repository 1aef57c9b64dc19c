#include "kestrel/commands/who_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel/commands/exit_status.h"
#include "kestrel/reading/cp437.h"
#include "kestrel/reading/node_status.h"
#include "kestrel/views/html_page.h"
#include "kestrel/views/node_table.h"
#include "kestrel/views/text_table.h"
#include "platform/cp437.h"
#include "platform/terminal_posix.h"

namespace nodlog::kestrel {
namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                    IN_MOVE_SELF;
// While a directory cannot be watched (it is gone), it is looked for this often.
constexpr int kRetryMilliseconds = 2000;
// How often the watched paths are looked at for another directory in their place.
constexpr int kLookMilliseconds = 2000;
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

// Set while a resize of the terminal waits to be drawn.
volatile sig_atomic_t resized = 0;
void OnResize(int) { resized = 1; }

// Holds SIGWINCH back but while the watch waits (ppoll), so that no resize slips between a
// look at the flag and the wait; its handler sets the flag. Both go back as they were.
class ResizeSignal {
 public:
  ResizeSignal() {
    struct sigaction action {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, &previous_);
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGWINCH);
    sigprocmask(SIG_BLOCK, &block, &mask_);
    waiting_ = mask_;
    sigdelset(&waiting_, SIGWINCH);
  }
  ~ResizeSignal() {
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
    sigaction(SIGWINCH, &previous_, nullptr);
  }
  ResizeSignal(const ResizeSignal&) = delete;
  ResizeSignal& operator=(const ResizeSignal&) = delete;

  // The signal mask while waiting.
  const sigset_t* Waiting() const { return &waiting_; }

 private:
  struct sigaction previous_ {};
  sigset_t mask_{};
  sigset_t waiting_{};
};

// A directory watched, and the one it was when the watch was set.
struct Watched {
  std::string dir;
  int wd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};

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
    const ResizeSignal resize;
    for (;;) {
      resized = 0;
      Draw();
      const std::time_t drawn_minute = std::time(nullptr) / 60;
      const bool all_watched = WatchDirectories();
      for (bool redraw = false; !redraw;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {inotify_, POLLIN, 0}};
        const int wait =
            all_watched ? std::min(ToNextMinute(), kLookMilliseconds) : kRetryMilliseconds;
        const timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
        const int ready = ppoll(fds, inotify_ >= 0 ? 2 : 1, &timeout, resize.Waiting());
        if (ready < 0) {
          redraw = resized != 0;  // another signal: its handler decides
          continue;
        }
        if (ready == 0) {
          // A new minute, a directory still to be watched, or one whose path now names
          // another (the board moved away and a copy put in its place, which tells the
          // watched directories nothing).
          redraw = !all_watched || std::time(nullptr) / 60 != drawn_minute || Moved();
          continue;
        }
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
    const PosixTerminal::Size size = terminal_.GetSize();
    const int cols = size.cols > 0 ? size.cols : 80;
    const int rows = size.rows > 0 ? size.rows : 25;
    // The clock stays in view: the home directory gives way to it.
    const std::string clock = "  " + MadeNow();
    const std::string title = "kestrel who --watch: ";
    std::string text = title +
                       CutWithMark(Cp437StringToUtf8(file_.home()),
                                   static_cast<size_t>(std::max(
                                       cols - static_cast<int>(title.size() + clock.size()), 1))) +
                       clock + "\n\n";
    if (file_.Read(lines, error)) {
      text += NodeTable(lines, static_cast<size_t>(cols));
    } else {
      text += ShowControls(Cp437StringToUtf8(error)) +
              "\nStill watching: drawn again when the files change.\n";
    }
    text += "\nq: quit\n";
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

  // Watches every directory that the last reading looked at, as the directory its path
  // names now; the watch of one that has moved away or gone is dropped. False when one
  // cannot be watched now.
  bool WatchDirectories() {
    if (inotify_ < 0) return false;
    bool all = true;
    std::vector<Watched> now;
    for (const std::string& dir : file_.WatchedDirs()) {
      struct stat st {};
      const int wd = stat(dir.c_str(), &st) == 0
                         ? inotify_add_watch(inotify_, dir.c_str(), kWatchedEvents)
                         : -1;
      if (wd < 0) {
        all = false;
        continue;
      }
      now.push_back({dir, wd, st.st_dev, st.st_ino});
    }
    for (const Watched& w : watches_) {
      const bool kept =
          std::any_of(now.begin(), now.end(), [&w](const Watched& n) { return n.wd == w.wd; });
      if (!kept) inotify_rm_watch(inotify_, w.wd);
    }
    watches_ = std::move(now);
    return all;
  }

  // True when the path of a watched directory names another directory now, or none.
  bool Moved() const {
    return std::any_of(watches_.begin(), watches_.end(), [](const Watched& w) {
      struct stat st {};
      return stat(w.dir.c_str(), &st) != 0 || st.st_dev != w.dev || st.st_ino != w.ino;
    });
  }

  int End(int status) {
    terminal_.Write("\r\n");
    terminal_.Restore();
    return status;
  }

  WhoFile file_;
  PosixTerminal terminal_;
  int inotify_;
  std::vector<Watched> watches_;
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
