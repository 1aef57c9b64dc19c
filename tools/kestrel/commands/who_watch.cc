#include "kestrel/commands/who_watch.h"

#include <poll.h>
#include <unistd.h>

#include <string_view>

#include "kestrel/commands/exit_status.h"
#include "kestrel/reading/board_watch.h"
#include "kestrel/reading/node_status.h"
#include "kestrel/views/node_table.h"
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

class Watch {
 public:
  Watch(const std::vector<std::string>& environment, const std::string& working_dir)
      : file_(environment, working_dir) {}

  int Run() {
    for (;;) {
      Draw();
      board_.WatchDirs(file_.WatchedDirs());
      while (board_.Wait(STDIN_FILENO) == BoardWatch::Wake::kOther) {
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
    std::string text = "kestrel who --watch: " + Cp437StringToUtf8(file_.home()) + "  " +
                       LocalTimeNow("%m-%d-%Y %H:%M") + "\n\n";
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
