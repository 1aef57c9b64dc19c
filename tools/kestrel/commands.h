#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_H_

#include <optional>
#include <ostream>
#include <string>

namespace nodlog::kestrel {

// The subcommands of `kestrel`. Each writes its result to `out` and its complaints to
// `err`, and returns the exit status: 0 done, 1 not done (bad input, or a check that fails).

// Writes Kestrel.opt, Kestrel.cfg and Kestrel.dat into host directory `dir` from the TOML
// in `config_path` ("-" or empty: standard input).
int RunInit(const std::string& dir, const std::string& config_path, bool replace, std::ostream& out,
            std::ostream& err);

// The package files of host directory `dir` as the TOML that RunInit reads.
int RunDump(const std::string& dir, std::ostream& out, std::ostream& err);

// The bulletin as callers see it: on `out` (with ANSI colours when `color`), or with
// `html_path` as an HTML page written there.
int RunShow(const std::string& bulletin, const std::optional<std::string>& html_path, bool color,
            std::ostream& out, std::ostream& err);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_H_
