#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_COMMANDS_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_COMMANDS_H_

#include <optional>
#include <string>
#include <vector>

#include "kestrel/commands/subcommand.h"
#include "kestrel/reading/node_status.h"

namespace nodlog::kestrel {

// The subcommands of `kestrel`, each in one shape: its options (a struct), the Add...Options
// that declares them on its CLI::App (with the checks that span options, thrown as CLI11's
// command-line errors), and the Run... that does the work with an Invocation (see
// CommandRun). kestrel_main.cc registers them from one table.

struct InitOptions {
  std::string dir;     // the package's home directory (a host directory)
  std::string config;  // the TOML file; "-" or empty: standard input
  bool replace = false;
};
void AddInitOptions(CLI::App& command, InitOptions& options);
// Writes Kestrel.opt, Kestrel.cfg and Kestrel.dat into `dir` from the TOML configuration.
void RunInit(const InitOptions& options, Invocation& inv);

struct DumpOptions {
  std::string dir;
};
void AddDumpOptions(CLI::App& command, DumpOptions& options);
// The package files of host directory `dir` as the TOML that RunInit reads.
void RunDump(const DumpOptions& options, Invocation& inv);

struct ShowOptions {
  // The bulletin: a host path when it starts with "/", else a DOS path through the drive
  // mapping (case-blind, as nodlog takes it). Unset with `node`.
  std::optional<std::string> file;
  std::optional<int> node;  // that node's bulletin in the bulletin directory of Kestrel.opt
  std::optional<std::string> html_path;  // write an HTML page there instead
  std::string color = "auto";            // ANSI colours: auto, always or never
  std::optional<int> refresh;            // with `html_path`: the page reloads itself so often
  std::optional<std::string> title;      // the board's name on the page
};
void AddShowOptions(CLI::App& command, ShowOptions& options);
// The bulletin as callers see it: on `out`, or as an HTML page.
void RunShow(const ShowOptions& options, Invocation& inv);

// Where a bulletin is: its host path, and how messages name it ("C:\X (/host/x)").
struct BulletinPlace {
  std::string host;
  std::string shown;
};
// The place of the bulletin `file` or of node `node`'s, as ShowOptions takes them, on the
// board of `inv`; throws CommandError when there is no such path.
BulletinPlace ResolveBulletin(const std::string& file, std::optional<int> node,
                              const Invocation& inv);

// The bulletin at `place` as callers see it, as the <pre> of HtmlScreenWriter; throws
// CommandError for what RunShow refuses (not a regular file, unreadable, no bulletin text).
std::string BulletinScreenHtml(const BulletinPlace& place);

struct CheckOptions {
  std::optional<int> node;  // check this node only
};
void AddCheckOptions(CLI::App& command, CheckOptions& options);
// Follows nodlog's resolution of the board (home directory, drives, package files, each
// node's PCBoard files, bulletin and error log) and reports each step; status 0 when a run
// of nodlog would succeed on every node checked, else 1.
void RunCheck(const CheckOptions& options, Invocation& inv);

struct WhoOptions {
  bool json = false;
  std::optional<int> clear;  // empty this node's record
  bool force = false;        // with `clear`: a record from today too
  bool watch = false;
  std::optional<std::string> html_path;
  std::optional<int> refresh;        // with `html_path`: the page reloads itself so often
  std::optional<std::string> title;  // the board's name on the page
};
void AddWhoOptions(CLI::App& command, WhoOptions& options);
// Who is on line on each node of Kestrel.cfg, from Who.dat, as a table, as JSON or as an
// HTML page: since which day, and whether that day is an earlier one (stale: a call that
// never logged off). With no Who.dat yet every node is free. With `clear`, empties that
// node's record as nodlog's log-off does (a record from today only with `force`); with
// `watch`, the table kept current on the terminal.
void RunWho(const WhoOptions& options, Invocation& inv);
// What `who --json` prints for `lines` of the board whose home directory is `home`.
std::string NodesJson(const std::vector<NodeLine>& lines, const std::string& home);

struct ServeOptions {
  std::string listen;             // ADDRESS:PORT (serve::kDefaultListen unless given)
  std::vector<std::string> hide;  // callers never shown, by name (trimmed, case-blind)
  std::optional<std::string> title;
  size_t connections = 0;  // the most connections open at once (unset: the server's own)
  size_t streams = 0;      // the most event streams open at once (unset: the server's own)
};
void AddServeOptions(CLI::App& command, ServeOptions& options);
// Serves the board read-only over HTTP until SIGTERM, SIGINT or SIGHUP: who is on line and
// the last callers (kept current on open pages), the statistics, the bulletins, and JSON,
// as callers may see them (see serve::Site).
void RunServe(const ServeOptions& options, Invocation& inv);

struct SampleOptions {
  // Without `call`: write the sample board into this host directory (new or empty).
  std::string dir;
  int nodes = 3;
  // A part of PCBoard's call to play on the sample board of drive C: "logon", "logoff",
  // "detail", "rest"; empty: write the board.
  std::string call;
  int node = 0;
  int record = 0;     // logon: the caller's USERS record
  std::string time;   // logon, logoff: HH:MM
  std::string speed;  // logon: the connect speed, digits
  int minutes = 0;    // logoff: the minutes used
  std::string text;   // detail: the detail line's text, without its indent
};
void AddSampleOptions(CLI::App& command, SampleOptions& options);
// Writes the sample board (drive C: DIR/c, the package in C:\KESTREL\), or plays PCBoard's
// part of a call on it (the node's PCBOARD.SYS and caller log) for nodlog to log.
void RunSample(const SampleOptions& options, Invocation& inv);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_COMMANDS_H_
