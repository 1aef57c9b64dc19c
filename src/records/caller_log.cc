/*
 * Takes a caller's time off and minutes used from the end of a caller log. The search is a small
 * state machine that does no reading: it names a record, is handed its bytes, and either names the
 * one before or stops. FindLogOff drives it over a log held in memory.
 */
#include "records/caller_log.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/strings.h"

namespace nodlog {

bool NameOccursIn(std::string_view text, std::string_view name) {
  // Without this an empty name would be found in an empty text, as find returns 0 for it.
  if (text.empty()) return false;
  return text.find(name) != std::string_view::npos;
}

std::string TimeOffFrom(std::string_view text) {
  std::array<std::string, 2> by_open;
  SplitFields(text, "(", by_open);
  std::array<std::string, 2> by_close;
  SplitFields(by_open[1], ")", by_close);
  return FitField(by_close[0], 5);
}

// From "      Minutes Used: 15" the field is " 15" and stays so, leading blank included. For "
// 120" a plain cut to 3 would give " 12", hence the whole number is returned.
std::string MinutesUsedFrom(std::string_view record_text) {
  std::array<std::string, 2> fields;
  SplitFields(record_text, ":", fields);
  std::string number = Trim(fields[1]);
  const bool all_digits =
      std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number.size() >= 3 && all_digits) return number;
  return FitField(fields[1], 3);
}

bool IsMinutesRecord(std::string_view trimmed_text) {
  return trimmed_text.starts_with(kMinutesUsedLabel);
}

bool IsCallRule(std::string_view trimmed_text) {
  // An empty text has no other character either, so it must be refused first.
  return !trimmed_text.empty() &&
         trimmed_text.find_first_not_of(caller_log::kRuleChar) == std::string_view::npos;
}

// The last record is the call's closing rule, so a log of 10 records is entered at record 9.
LogOffSearch::LogOffSearch(int64_t record_count, std::string name)
    : name_(std::move(name)), wanted_(record_count - 1) {}

void LogOffSearch::Take(std::string_view record) {
  const std::string_view text = record.substr(0, caller_log::kTextWidth);
  const std::string trimmed = Trim(text);
  if (!entry_.named) {
    if (!NameOccursIn(trimmed, name_)) {
      wanted_.reset();
      return;
    }
    entry_.named = true;
    entry_.TimeOff = TimeOffFrom(trimmed);
    // This may reach 0 in a log of two records, which the reader must treat as a failure.
    wanted_ = *wanted_ - 1;
    return;
  }
  if (IsMinutesRecord(trimmed)) {
    entry_.MinutesUsed = MinutesUsedFrom(text);
    wanted_.reset();
  } else if (IsCallRule(trimmed) || *wanted_ <= 1) {
    // The call has no minutes record: the entry stays named, with MinutesUsed unset.
    wanted_.reset();
  } else {
    wanted_ = *wanted_ - 1;
  }
}

std::optional<LogOffEntry> FindLogOff(std::string_view log, std::string_view name) {
  LogOffSearch search(caller_log::RecordCount(static_cast<int64_t>(log.size())), Trim(name));
  while (auto k = search.Wanted()) {
    // A record below 1 would give a negative offset, which as a size_t lies far past the end and
    // makes substr throw.
    if (*k < 1) return std::nullopt;
    const auto offset = static_cast<size_t>(caller_log::RecordPosition(*k) - 1);
    search.Take(log.substr(offset, caller_log::kRecordSize));
  }
  return search.Entry();
}

}  // namespace nodlog
