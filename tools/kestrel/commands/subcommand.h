#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_SUBCOMMAND_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_SUBCOMMAND_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/commands/exit_status.h"

// CLI11 is a heavy header: only the files that declare options include it.
namespace CLI {
class App;
}  // namespace CLI

namespace nodlog::kestrel {

// What a subcommand is run with: where its results and complaints go, the environment nodlog
// would see, and the status its run sets.
struct Invocation {
  std::ostream& out;
  std::ostream& err;
  std::vector<std::string> environment;
  int status = kExitDone;
  // What each line on `err` starts with: "kestrel who".
  std::string command = "kestrel";
  // The working directory the board is seen from; unset: the host's own.
  std::optional<std::string> working_dir;
  // The columns of the terminal that `out` is; 0 when it is no terminal (a pipe, a file),
  // which then gets every column of a table.
  size_t terminal_columns = 0;
  // Whether `out` takes colours: a terminal, and NO_COLOR unset and TERM not "dumb".
  bool color = false;

  // `working_dir`, else the host's working directory; throws std::runtime_error when it has
  // gone.
  std::string WorkingDir() const;
  // One line on `err`: "kestrel who: `line`", its control bytes shown (ShowControls).
  void Say(const std::string& line) const;
};

// Why a command could not do its work. Thrown by a command's run, and said once, by
// RunCommand, as a line on `err` after the command's name; `text` may hold further lines.
struct CommandError {
  std::string text;
  int status = kExitNotDone;
};

// A command's run, bound to the values of its options. It writes its result to `inv.out`,
// its notes and the partial faults it gets past to `inv.err` (setting `inv.status` for the
// latter), and throws CommandError when it cannot do its work.
using CommandRun = std::function<void(Invocation& inv)>;

// Sets `inv.terminal_columns` and `inv.color` for output to descriptor `fd`: its width
// when it is a terminal (80 when the terminal cannot say), else 0.
void TakeTerminal(int fd, Invocation& inv);

// Runs `run` with `inv` and returns the exit status: the one place where a command's error,
// or an exception it did not expect, is said and turned into a status.
int RunCommand(const CommandRun& run, Invocation& inv);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_SUBCOMMAND_H_
