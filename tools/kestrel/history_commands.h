#ifndef NODLOG_TOOLS_KESTREL_HISTORY_COMMANDS_H_
#define NODLOG_TOOLS_KESTREL_HISTORY_COMMANDS_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kestrel/call_history.h"
#include "kestrel/subcommand.h"

namespace nodlog::kestrel {

// The board's call history from PCBoard's caller logs. Like the other subcommands each
// writes its result to `out` and its complaints to `err` and returns the exit status: 0 done,
// 1 when a node's log could not be read (the others are still shown) or nothing could be.

// `kestrel callers` and `kestrel stats` on the command line (see SubcommandAdder).
void AddCallersCommand(CLI::App& app, Invocation& inv);
void AddStatsCommand(CLI::App& app, Invocation& inv);

struct CallersOptions {
  HistoryQuery query;
  bool json = false;                     // one JSON object per call, a line each
  bool csv = false;                      // RFC 4180 CSV: a header row, then a row per call
  std::optional<std::string> html_path;  // write an HTML page there instead
  std::optional<int> refresh;            // the page reloads itself every so many seconds
  // Write the last-callers bulletin there instead (see LastCallersBulletin).
  std::optional<std::string> bulletin_path;
  std::string title;  // the board's name on the page; empty for none
};
// The most calls `callers --last` lists (they are kept in memory to be sorted).
inline constexpr size_t kMostCallsListed = 1'000'000;
// The last callers of the board, newest first.
int RunCallers(const CallersOptions& options, const std::vector<std::string>& environment,
               const std::string& working_dir, std::ostream& out, std::ostream& err);

struct StatsOptions {
  HistoryQuery query;
  std::optional<std::string> html_path;  // a page of SVG bar charts instead of text tables
  std::optional<int> refresh;            // the page reloads itself every so many seconds
  std::string title;                     // the board's name on the page; empty for none
};
// Calls per day, per hour of the day and per node, and the busiest callers.
int RunStats(const StatsOptions& options, const std::vector<std::string>& environment,
             const std::string& working_dir, std::ostream& out, std::ostream& err);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_HISTORY_COMMANDS_H_
