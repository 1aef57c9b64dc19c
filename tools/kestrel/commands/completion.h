#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_COMPLETION_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_COMPLETION_H_

#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace nodlog::kestrel {

// The bash completion of `app` (kestrel's command line, every subcommand declared): a
// script defining _kestrel for `complete -F`. It offers the subcommands, then the long
// options of the subcommand typed, and for an option's value or a positional what its text
// in --help names: files for FILE, directories for DIR, the words of a {a,b,c} choice,
// nothing for any other value.
std::string BashCompletion(const CLI::App& app);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_COMPLETION_H_
