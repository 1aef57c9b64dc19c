#include "kestrel/call_history.h"

#include <algorithm>

#include "kestrel/board_logs.h"
#include "kestrel/caller_log_reader.h"
#include "kestrel/cp437.h"
#include "kestrel/html_page.h"
#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "support/strings.h"
#include "wholog/hidden_names.h"

namespace nodlog::kestrel {
namespace {

std::string NameKey(std::string_view name) { return UpperCase(Trim(name)); }

// Says the error of a reading that failed, or the notes and problems of one that did not, on
// `err` after "`command`: "; `read` passes through.
bool Said(const std::string& command, bool read, const std::string& error,
          const CallHistory& history, std::ostream& err) {
  if (!read) {
    err << command << ": " << Cp437StringToUtf8(error) << "\n";
    return false;
  }
  for (const auto& line : history.notes) err << command << ": " << Cp437StringToUtf8(line) << "\n";
  for (const auto& line : history.problems) {
    err << command << ": " << Cp437StringToUtf8(line) << "\n";
  }
  return true;
}

}  // namespace

std::optional<CallDate> ParseDateOption(const std::string& text) {
  if (text.size() != 10) return std::nullopt;
  return ParseCallDate(text);
}

CallFilter::CallFilter(const HistoryQuery& query, const std::vector<std::string>& hidden,
                       const std::vector<std::string>& excluded, const NodeLog& log)
    : since_(query.since), until_(query.until), hide_(hidden), excluded_(excluded) {
  if (!query.with_sysop && !log.sysop.empty()) hide_.push_back(NameKey(log.sysop));
}

std::vector<std::string> CallFilter::HiddenKeys(const HistoryQuery& query) {
  std::vector<std::string> hidden;
  for (const auto& name : query.hide) {
    // Typed in UTF-8; the logs hold code page 437.
    std::string bytes, not_cp437;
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

bool ReadBoardLogs(QuietPlatform& platform, const HistoryQuery& query, CallHistory& history,
                   std::string& error, const NodeLogReader& read) {
  BoardLogs board;
  if (!FindBoardLogs(platform, query.node, board, error)) return false;
  history.problems = board.problems;
  history.notes = board.notes;

  const std::vector<std::string> hidden = CallFilter::HiddenKeys(query);
  // The callers nodlog never lists, by its own rule.
  const std::vector<std::string> excluded = ExcludedNames(platform.Environment());
  for (const NodeLog& log : board.logs) {
    const CallFilter filter(query, hidden, excluded, log);
    const std::string said = "node " + std::to_string(log.node) + ": caller log " + log.path;
    try {
      auto channel = platform.Open(log.path, FileMode::kBinary, FileAccess::kRead);
      CallerLogReading reading = read(*channel, log, filter);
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
      history.problems.push_back(said + " cannot be read (failure " + std::to_string(f.number) +
                                 ")");
    }
  }
  return true;
}

bool ReadCallHistory(QuietPlatform& platform, const HistoryQuery& query, CallHistory& history,
                     std::string& error, const CallSink& each) {
  auto read = [&](FileChannel& channel, const NodeLog& log, const CallFilter& filter) {
    size_t taken = 0;
    return ReadCallsNewestFirst(channel, log.node, [&](const Call& call) {
      if (filter.TooLate(call.date)) return true;
      if (filter.TooEarly(call.date)) return false;
      if (filter.Hides(call.name)) return true;
      if (each) {
        each(call);
      } else {
        history.calls.push_back(call);
      }
      return !query.last || ++taken < *query.last;
    });
  };
  if (!ReadBoardLogs(platform, query, history, error, read)) return false;
  std::stable_sort(history.calls.begin(), history.calls.end(), [](const Call& a, const Call& b) {
    return a.When() != b.When() ? a.When() > b.When() : a.node < b.node;
  });
  if (query.last && history.calls.size() > *query.last) history.calls.resize(*query.last);
  return true;
}

bool ReadBoardLogs(const std::string& command, const HistoryQuery& query,
                   const std::vector<std::string>& environment, const std::string& working_dir,
                   CallHistory& history, std::ostream& err, const NodeLogReader& read) {
  QuietPlatform platform(environment, working_dir);
  std::string error;
  return Said(command, ReadBoardLogs(platform, query, history, error, read), error, history, err);
}

bool ReadCallHistory(const std::string& command, const HistoryQuery& query,
                     const std::vector<std::string>& environment, const std::string& working_dir,
                     CallHistory& history, std::ostream& err, const CallSink& each) {
  QuietPlatform platform(environment, working_dir);
  std::string error;
  return Said(command, ReadCallHistory(platform, query, history, error, each), error, history, err);
}

bool WriteHistoryPage(const std::string& command, const std::string& path, std::string_view page,
                      std::ostream& err) {
  if (WritePageFile(path, page)) return true;
  err << command << ": " << path << ": cannot be written\n";
  return false;
}

}  // namespace nodlog::kestrel
