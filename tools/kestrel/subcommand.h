#ifndef NODLOG_TOOLS_KESTREL_SUBCOMMAND_H_
#define NODLOG_TOOLS_KESTREL_SUBCOMMAND_H_

#include <ostream>
#include <string>
#include <vector>

#include "kestrel/exit_status.h"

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

  // The host's working directory; throws std::runtime_error when it has gone.
  std::string WorkingDir() const;
};

// Adds one subcommand to `app`. Its options are bound to storage that its callback holds (a
// shared_ptr captured by the lambda, so it lives as long as `app`); the callback runs the
// command with `inv` and sets `inv.status`. Errors a command does not
// handle itself propagate as exceptions, reported by the caller of the parse.
using SubcommandAdder = void (*)(CLI::App& app, Invocation& inv);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_SUBCOMMAND_H_
