#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_EXIT_STATUS_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_EXIT_STATUS_H_

namespace nodlog::kestrel {

// The exit statuses of `kestrel`.
enum ExitStatus : int {
  kExitDone = 0,     // done; a check that passes
  kExitNotDone = 1,  // bad input, a check that fails, or an error on the way
  kExitUsage = 2,    // the command line itself is wrong
};

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_EXIT_STATUS_H_
