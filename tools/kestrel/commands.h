#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/subcommand.h"

namespace nodlog::kestrel {

// The subcommands of `kestrel`. Each Add...Command registers one on the command line (see
// SubcommandAdder); each Run... writes its result to `out` and its complaints to `err`, and
// returns the exit status (ExitStatus): done, or not done (bad input, a check that fails).

void AddInitCommand(CLI::App& app, Invocation& inv);
void AddDumpCommand(CLI::App& app, Invocation& inv);
void AddShowCommand(CLI::App& app, Invocation& inv);
void AddCheckCommand(CLI::App& app, Invocation& inv);
void AddWhoCommand(CLI::App& app, Invocation& inv);

// Writes Kestrel.opt, Kestrel.cfg and Kestrel.dat into host directory `dir` from the TOML
// in `config_path` ("-" or empty: standard input).
int RunInit(const std::string& dir, const std::string& config_path, bool replace, std::ostream& out,
            std::ostream& err);

// The package files of host directory `dir` as the TOML that RunInit reads.
int RunDump(const std::string& dir, std::ostream& out, std::ostream& err);

// The host path of the bulletin to show, and how messages name it: `file` as a host path when
// it starts with "/", else as a DOS path through the drive mapping (case-blind, as nodlog
// takes it); with `node`, that node's bulletin in the bulletin directory of Kestrel.opt.
// False with `error` when there is no such path.
bool ResolveBulletin(const std::string& file, std::optional<int> node,
                     const std::vector<std::string>& environment, const std::string& working_dir,
                     std::string& host, std::string& shown, std::string& error);

// The bulletin at host path `bulletin` (named `shown`) as callers see it: on `out` (with ANSI
// colours when `color`), or with `html_path` as an HTML page written there.
int RunShow(const std::string& bulletin, const std::string& shown,
            const std::optional<std::string>& html_path, bool color, std::ostream& out,
            std::ostream& err);

// Follows nodlog's resolution of the board (home directory, drives, package files, each
// node's PCBoard files, bulletin and error log) and reports each step; 0 when a run of
// nodlog would succeed on every node checked (only `node` when given), else 1.
int RunCheck(std::optional<int> node, const std::vector<std::string>& environment,
             const std::string& working_dir, std::ostream& out);

// Who is on line on each node of Kestrel.cfg, from Who.dat, as a table or as JSON: since
// which day, and whether that day is an earlier one (stale: a call that never logged off).
// With no Who.dat yet every node is free.
int RunWho(bool json, const std::vector<std::string>& environment, const std::string& working_dir,
           std::ostream& out, std::ostream& err);

// The table of RunWho as an HTML page written whole to host file `path`, reloading itself
// every `refresh` seconds when given.
int RunWhoPage(const std::string& path, std::optional<int> refresh,
               const std::vector<std::string>& environment, const std::string& working_dir,
               std::ostream& err);

// Empties node `node`'s Who.dat record as nodlog's log-off does, writing that record alone;
// a record from today is left unless `force`.
int RunWhoClear(int node, bool force, const std::vector<std::string>& environment,
                const std::string& working_dir, std::ostream& out, std::ostream& err);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_H_
