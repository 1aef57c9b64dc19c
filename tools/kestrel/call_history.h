#ifndef NODLOG_TOOLS_KESTREL_CALL_HISTORY_H_
#define NODLOG_TOOLS_KESTREL_CALL_HISTORY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/caller_log_parser.h"
#include "kestrel/quiet_platform.h"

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

// Reads the calls of `query` from the caller log of each node, each from its end and only as
// far back as needed (a log is taken to be in the order of its dates). False with `error`
// when the board has no node list to read (see FindBoardLogs). With `each`, the calls go to it
// (each log's newest first) instead of into `calls`, so that no log needs to fit in memory.
bool ReadCallHistory(QuietPlatform& platform, const HistoryQuery& query, CallHistory& history,
                     std::string& error, const CallSink& each = nullptr);

// ReadCallHistory on the board that `environment` and `working_dir` make, with each note and
// problem (or the error) said on `err` as a line after "`command`: ". False on the error.
bool ReadCallHistory(const std::string& command, const HistoryQuery& query,
                     const std::vector<std::string>& environment, const std::string& working_dir,
                     CallHistory& history, std::ostream& err, const CallSink& each = nullptr);

// The page written to the host file `path` (see WritePageFile), or a line on `err` saying
// it could not be. False then.
bool WriteHistoryPage(const std::string& command, const std::string& path, std::string_view page,
                      std::ostream& err);

// A date given on the command line: MM-DD-YYYY or YYYY-MM-DD.
std::optional<CallDate> ParseDateOption(const std::string& text);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_CALL_HISTORY_H_
