#ifndef NODLOG_TOOLS_KESTREL_CALL_HISTORY_H_
#define NODLOG_TOOLS_KESTREL_CALL_HISTORY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/caller_log_parser.h"
#include "kestrel/subcommand.h"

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

// A date given on the command line: MM-DD-YYYY or YYYY-MM-DD.
std::optional<CallDate> ParseDateOption(const std::string& text);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_CALL_HISTORY_H_
