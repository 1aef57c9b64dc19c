#include "kestrel/call_history.h"

#include <algorithm>

#include "kestrel/board_logs.h"
#include "kestrel/caller_log_reader.h"
#include "kestrel/cp437.h"
#include "kestrel/html_page.h"
#include "kestrel/quiet_platform.h"
#include "platform/ascii_case.h"
#include "platform/cp437.h"
#include "records/hidden_names.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

std::string NameKey(std::string_view name) { return UpperCase(Trim(name)); }

}  // namespace

std::optional<CallDate> ParseDateOption(const std::string& text) {
  if (text.size() != 10) return std::nullopt;
  return ParseCallDate(text);
}

CallHistory ReadCallHistory(const HistoryQuery& query, Invocation& inv, const CallSink& each) {
  QuietPlatform platform(inv.environment, inv.WorkingDir());
  BoardLogs board;
  CallHistory history;
  if (std::string error; !FindBoardLogs(platform, query.node, board, error)) {
    throw CommandError{Cp437StringToUtf8(error)};
  }
  history.problems = board.problems;
  history.notes = board.notes;

  std::vector<std::string> hidden;
  for (const auto& name : query.hide) {
    // Typed in UTF-8; the logs hold code page 437.
    std::string bytes, not_cp437;
    hidden.push_back(NameKey(TextToCp437(name, bytes, not_cp437) ? bytes : name));
  }
  // The callers nodlog never lists, by its own rule.
  const std::vector<std::string> excluded = ExcludedNames(platform.Environment());
  for (const NodeLog& log : board.logs) {
    std::vector<std::string> hide = hidden;
    if (!query.with_sysop && !log.sysop.empty()) hide.push_back(NameKey(log.sysop));
    size_t taken = 0;
    auto take = [&](const Call& call) {
      if (query.until && call.date > *query.until) return true;
      if (query.since && call.date < *query.since) return false;
      if (std::any_of(hide.begin(), hide.end(),
                      [&call](const std::string& key) {
                        return EqualsIgnoringAsciiCase(TrimmedView(call.name), key);
                      }) ||
          IsExcludedName(excluded, call.name)) {
        return true;
      }
      if (each) {
        each(call);
      } else {
        history.calls.push_back(call);
      }
      return !query.last || ++taken < *query.last;
    };
    const std::string said = "node " + std::to_string(log.node) + ": caller log " + log.path;
    try {
      auto channel = platform.Open(log.path, FileMode::kBinary, FileAccess::kRead);
      CallerLogReading reading = ReadCallsNewestFirst(*channel, log.node, take);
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
  std::stable_sort(history.calls.begin(), history.calls.end(), [](const Call& a, const Call& b) {
    return a.When() != b.When() ? a.When() > b.When() : a.node < b.node;
  });
  if (query.last && history.calls.size() > *query.last) history.calls.resize(*query.last);
  for (const auto& line : history.notes) inv.Say(Cp437StringToUtf8(line));
  for (const auto& line : history.problems) inv.Say(Cp437StringToUtf8(line));
  if (!history.problems.empty()) inv.status = kExitNotDone;
  return history;
}

void WriteHistoryPage(const std::string& path, std::string_view page) {
  if (!WritePageFile(path, page)) throw CommandError{path + ": cannot be written"};
}

}  // namespace nodlog::kestrel
