#ifndef NODLOG_TOOLS_KESTREL_HISTORY_CLI_H_
#define NODLOG_TOOLS_KESTREL_HISTORY_CLI_H_

#include <CLI/CLI.hpp>

namespace nodlog::kestrel {

// Adds `callers` and `stats` to the command line. When one of them is given, its callback
// runs it (on the process's environment and working directory) and stores its exit status
// in `status`.
void AddHistoryCommands(CLI::App& app, int& status);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_HISTORY_CLI_H_
