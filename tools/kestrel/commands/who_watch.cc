#include "kestrel/commands/who_watch.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrel/commands/exit_status.h"
#include "kestrel/reading/board_watch.h"
#include "kestrel/reading/cp437.h"
#include "kestrel/reading/node_status.h"
#include "kestrel/views/html_page.h"
#include "kestrel/views/node_table.h"
#include "kestrel/views/text_table.h"
#include "platform/cp437.h"
#include "platform/terminal_posix.h"

namespace nodlog::kestrel {
namespace {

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

class Watch {
 public:
  Watch(const std::vector<std::string>& environment, const std::string& working_dir)
      : file_(environment, working_dir) {}

  int Run() {
    const ResizeSignal resize;
    for (;;) {
      resized = 0;
      Draw();
      board_.WatchDirs(file_.WatchedDirs());
      while (board_.Wait(STDIN_FILENO, resize.Waiting()) == BoardWatch::Wake::kOther) {
        if (resized != 0) break;  // another signal: its handler decides
        pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 0) > 0 && (in.revents & (POLLHUP | POLLERR))) return End(kExitNotDone);
        for (std::optional<int> key; (key = terminal_.ReadKey());) {
          if (*key == 'q' || *key == 'Q' || *key == 3) return End(kExitDone);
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

  int End(int status) {
    terminal_.Write("\r\n");
    terminal_.Restore();
    return status;
  }

  WhoFile file_;
  PosixTerminal terminal_;
  BoardWatch board_;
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
