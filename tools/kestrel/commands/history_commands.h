#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_HISTORY_COMMANDS_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_HISTORY_COMMANDS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kestrel/commands/call_history.h"
#include "kestrel/commands/subcommand.h"

namespace nodlog::kestrel {

// The board's call history from PCBoard's caller logs, in the shape of the other
// subcommands (commands.h). A node's log that cannot be read is said on `err` and sets status
// 1; the others are still shown.

struct CallersOptions {
  HistoryQuery query;
  bool json = false;                     // one JSON object per call, a line each
  bool csv = false;                      // RFC 4180 CSV: a header row, then a row per call
  std::optional<std::string> html_path;  // write an HTML page there instead
  std::optional<int> refresh;            // the page reloads itself every so many seconds
  // Write the last-callers bulletin there instead (see LastCallersBulletin).
  std::optional<std::string> bulletin_path;
  std::optional<std::string> title;  // the board's name on the page (see BoardTitle)
  // For callers to see (the web view): the JSON's activity without the caller number,
  // security and connect line, which are the sysop's.
  bool for_callers = false;
};
// The most calls `callers --last` lists (they are kept in memory to be sorted).
inline constexpr size_t kMostCallsListed = 1'000'000;
// The options of `kestrel callers`; --last is 20 unless given.
void AddCallersOptions(CLI::App& command, CallersOptions& options);
// The last callers of the board, newest first.
void RunCallers(const CallersOptions& options, Invocation& inv);
// The <table> of the `callers --html` page, a row per call of class "normal", "other",
// "on_line" or "none" (how it ended).
// `for_callers` (the web view): what each call did as its marks (ActivityMarks) only, not
// in words with the caller number and security.
std::string CallsTableHtml(const std::vector<Call>& calls, bool for_callers);

struct StatsOptions {
  HistoryQuery query;
  std::optional<std::string> html_path;  // a page of SVG bar charts instead of text tables
  std::optional<int> refresh;            // the page reloads itself every so many seconds
  std::optional<std::string> title;      // the board's name on the page (see BoardTitle)
};
void AddStatsOptions(CLI::App& command, StatsOptions& options);
// Calls per day, per hour of the day and per node, and the busiest callers.
void RunStats(const StatsOptions& options, Invocation& inv);
// The body of the `stats --html` page below its heading, for `query` on the board of `inv`
// (said and thrown as by RunStats): the period, then an SVG bar chart per table.
std::string StatsChartsHtml(const HistoryQuery& query, Invocation& inv);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_HISTORY_COMMANDS_H_
