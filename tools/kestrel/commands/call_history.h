#ifndef NODLOG_TOOLS_KESTREL_COMMANDS_CALL_HISTORY_H_
#define NODLOG_TOOLS_KESTREL_COMMANDS_CALL_HISTORY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/commands/subcommand.h"
#include "kestrel/reading/board_logs.h"
#include "kestrel/reading/caller_log_parser.h"
#include "kestrel/reading/caller_log_reader.h"

namespace nodlog::kestrel {

// Which calls of the board's caller logs to take.
struct HistoryQuery {
  std::optional<int> node;        // one node's log only
  std::optional<CallDate> since;  // calls on or after this day
  std::optional<CallDate> until;  // calls on or before this day
  std::vector<std::string> hide;  // callers left out, by name (trimmed, case-blind)
  bool with_sysop = false;        // take the sysop's calls too (USERS record 1)
  std::optional<size_t> last;     // only the newest so many calls
};

struct CallHistory {
  std::vector<Call> calls;            // newest first (then by node)
  std::vector<int> nodes;             // the nodes whose logs were read, calls or none
  std::vector<std::string> problems;  // a line for each log that could not be read whole
  std::vector<std::string> notes;     // lines skipped, logs shared, the sysop unknown
};

// Takes each call that a query gives, as the logs are read.
using CallSink = std::function<void(const Call&)>;

// Which calls of one node's log a query takes: the days it spans, and the callers it leaves
// out (--hide, the sysop without --sysop, the names nodlog never lists).
class CallFilter {
 public:
  // `hidden`: the names of --hide as HiddenKeys makes them.
  CallFilter(const HistoryQuery& query, const std::vector<std::string>& hidden,
             const std::vector<std::string>& excluded, const NodeLog& log);
  // The names of --hide as the logs hold them (code page 437), trimmed and upper-case.
  static std::vector<std::string> HiddenKeys(const HistoryQuery& query);

  // Later than --until: passed over.
  bool TooLate(const CallDate& date) const { return until_ && date > *until_; }
  // Earlier than --since: as the log goes day by day, no earlier call of it is wanted.
  bool TooEarly(const CallDate& date) const { return since_ && date < *since_; }
  // A caller left out, by the trimmed name as the log holds it.
  bool Hides(std::string_view name) const;

 private:
  std::optional<CallDate> since_, until_;
  std::vector<std::string> hide_;
  const std::vector<std::string>& excluded_;
};

// Reads the calls of one node's log that `filter` lets through (the reading says how far it
// got); failures of the channel pass through.
using NodeLogReader = std::function<CallerLogReading(FileChannel& log, const NodeLog& node,
                                                     const CallFilter& filter)>;

// The board's caller logs of `query`, found as nodlog finds them on the board that `inv`
// sees, each read by `read`: the nodes read, the problems and the notes go into the result
// (its calls are left alone). Each note and problem is said on `inv.err` (see
// Invocation::Say); a problem sets status 1. Throws CommandError when the board has no node
// list to read (see FindBoardLogs).
CallHistory ReadBoardLogs(const HistoryQuery& query, Invocation& inv, const NodeLogReader& read);

// Reads the calls of `query` from the caller log of each node of the board that `inv` sees,
// each from its end and only as far back as needed (a log is taken to be in the order of its
// dates). Each note and problem is said on `inv.err` (see Invocation::Say); a problem sets
// status 1. Throws CommandError when the board has no node list to read (see FindBoardLogs).
// With `each`, the calls go to it (each log's newest first) instead of into `calls`, so that
// no log needs to fit in memory.
CallHistory ReadCallHistory(const HistoryQuery& query, Invocation& inv,
                            const CallSink& each = nullptr);

// Writes `page` to the host file `path` (see WritePageFile); throws CommandError when it
// cannot be.
void WriteHistoryPage(const std::string& path, std::string_view page);

// A date given on the command line: MM-DD-YYYY, MM-DD-YY (the caller log's own form, years
// 80 to 99 in the 1900s), YYYY-MM-DD, or the words "today" and "yesterday" (any case), which
// count from `today`.
std::optional<CallDate> ParseDateOption(const std::string& text, const CallDate& today);
// The day of the host's local clock.
CallDate Today();

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_COMMANDS_CALL_HISTORY_H_
