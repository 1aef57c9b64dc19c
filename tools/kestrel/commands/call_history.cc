/*
 * Gathers the calls in the caller logs of a board's nodes into one list, newest first.
 * ReadCallHistory supplies the routine that picks calls, and ReadBoardLogs finds the logs, builds
 * a CallFilter for each and runs that routine on it. The routine asks the filter about each call
 * and can end a log early, after which the lists of the nodes are merged, sorted and cut. Trouble
 * with a single log is recorded, said and turned into the exit status, while a failure to find the
 * logs throws CommandError.
 */
#include "kestrel/commands/call_history.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "kestrel/reading/board_logs.h"
#include "kestrel/reading/caller_log_reader.h"
#include "kestrel/reading/cp437.h"
#include "kestrel/reading/host_access.h"
#include "kestrel/reading/quiet_platform.h"
#include "kestrel/views/html_page.h"
#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "records/hidden_names.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

std::string NameKey(std::string_view name) { return UpperCase(Trim(name)); }

}  // namespace

std::optional<CallDate> ParseDateOption(const std::string& text, const CallDate& today) {
  const std::string word = UpperCase(text);
  if (word == "TODAY") return today;
  if (word == "YESTERDAY") {
    // Going through sys_days, a plain count of days, carries the subtraction over month and year
    // ends: March 1, 2024 gives February 29, and January 1, 2000 gives December 31, 1999.
    const std::chrono::year_month_day day{
        std::chrono::sys_days{std::chrono::year(today.year) /
                              std::chrono::month(static_cast<unsigned>(today.month)) /
                              std::chrono::day(static_cast<unsigned>(today.day))} -
        std::chrono::days(1)};
    return CallDate{static_cast<int>(day.year()),
                    static_cast<int>(static_cast<unsigned>(day.month())),
                    static_cast<int>(static_cast<unsigned>(day.day()))};
  }
  return ParseCallDate(text);
}

CallDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 mean January 1999.
  return CallDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// hide_ is a copy, so the sysop added below affects this log's filter alone. excluded_ is a
// reference, and the list passed in must outlive the filter.
CallFilter::CallFilter(const HistoryQuery& query, const std::vector<std::string>& hidden,
                       const std::vector<std::string>& excluded, const NodeLog& log)
    : since_(query.since), until_(query.until), hide_(hidden), excluded_(excluded) {
  // An unknown sysop adds no key, because an empty key would match each call whose name is blank.
  if (!query.with_sysop && !log.sysop.empty()) hide_.push_back(NameKey(log.sysop));
}

std::vector<std::string> CallFilter::HiddenKeys(const HistoryQuery& query) {
  std::vector<std::string> hidden;
  for (const auto& name : query.hide) {
    // Typed in UTF-8; the logs hold code page 437.
    std::string bytes, not_cp437;
    // A name that cannot be converted is kept as typed rather than dropped.
    hidden.push_back(NameKey(TextToCp437(name, bytes, not_cp437) ? bytes : name));
  }
  return hidden;
}

bool CallFilter::Hides(std::string_view name) const {
  return std::any_of(hide_.begin(), hide_.end(),
                     [name](const std::string& key) {
                       return EqualsIgnoringAsciiCase(TrimmedView(name), key);
                     }) ||
         IsExcludedName(excluded_, name);
}

CallHistory ReadBoardLogs(const HistoryQuery& query, Invocation& inv, const NodeLogReader& read) {
  QuietPlatform platform(inv.environment, inv.WorkingDir());
  BoardLogs board;
  CallHistory history;
  if (std::string error; !FindBoardLogs(platform, query.node, board, error)) {
    throw CommandError{Cp437StringToUtf8(error)};
  }
  history.problems = board.problems;
  history.notes = board.notes;

  const std::vector<std::string> hidden = CallFilter::HiddenKeys(query);
  // The callers nodlog never lists, by its own rule.
  const std::vector<std::string> excluded = ExcludedNames(platform.Environment());
  for (const NodeLog& log : board.logs) {
    // Built anew for each log, as the sysop's name comes from the log's own node.
    const CallFilter filter(query, hidden, excluded, log);
    const std::string said = "node " + std::to_string(log.node) + ": caller log " + log.path;
    try {
      auto channel = platform.Open(log.path, FileMode::kBinary, FileAccess::kRead);
      CallerLogReading reading = read(*channel, log, filter);
      // Reached only when the reading returns, so a log that throws Failure is missing from nodes.
      // One that shrank is listed here and among the problems too.
      history.nodes.push_back(log.node);
      if (reading.shrank) {
        history.problems.push_back(said + " grew shorter while it was read: its older calls " +
                                   "are not shown");
      }
      if (reading.skipped > 0) {
        history.notes.push_back(said + ": " + std::to_string(reading.skipped) +
                                (reading.skipped == 1 ? " line" : " lines") +
                                " not understood, skipped");
      }
    } catch (const Failure& f) {
      const std::string locked = LockedFault(platform.Names(), log.path);
      history.problems.push_back(
          said + " " +
          (locked.empty() ? "cannot be read (failure " + std::to_string(f.number) + ")" : locked));
    }
  }
  for (const auto& line : history.notes) inv.Say(Cp437StringToUtf8(line));
  for (const auto& line : history.problems) inv.Say(Cp437StringToUtf8(line));
  // Notes alone leave the status as it is; the problems from FindBoardLogs, copied in above, count
  // as well as those of the reading.
  if (!history.problems.empty()) inv.status = kExitNotDone;
  return history;
}

CallHistory ReadCallHistory(const HistoryQuery& query, Invocation& inv, const CallSink& each) {
  std::vector<Call> calls;
  auto read = [&](FileChannel& channel, const NodeLog& log, const CallFilter& filter) {
    // Starts at 0 for each log, so the limit applies to each log separately until the final cut.
    size_t taken = 0;
    return ReadCallsNewestFirst(channel, log.node, [&](const Call& call) {
      // Returning true goes on to the next older call, false ends this log. A call that is too
      // late is passed over because older ones may fit, while one that is too early ends the
      // reading.
      if (filter.TooLate(call.date)) return true;
      if (filter.TooEarly(call.date)) return false;
      if (filter.Hides(call.name)) return true;
      if (each) {
        each(call);
      } else {
        calls.push_back(call);
      }
      // Only calls taken are counted. With a limit of 20, the 20th makes the test 20 < 20, which
      // stops the log.
      return !query.last || ++taken < *query.last;
    });
  };
  CallHistory history = ReadBoardLogs(query, inv, read);
  history.calls = std::move(calls);
  // Equal times are ordered by node, and the stable sort keeps calls of the same time and node in
  // the order they were read, newest first.
  std::stable_sort(history.calls.begin(), history.calls.end(), [](const Call& a, const Call& b) {
    return a.When() != b.When() ? a.When() > b.When() : a.node < b.node;
  });
  // Any one log might hold all the newest calls, so each may give the full number: three logs with
  // a limit of 20 bring up to 60, cut to 20 only once sorted.
  if (query.last && history.calls.size() > *query.last) history.calls.resize(*query.last);
  return history;
}

void WriteHistoryPage(const std::string& path, std::string_view page) {
  if (!WritePageFile(path, page)) throw CommandError{path + ": cannot be written"};
}

}  // namespace nodlog::kestrel
