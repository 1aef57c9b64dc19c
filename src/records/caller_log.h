#ifndef NODLOG_RECORDS_CALLER_LOG_H_
#define NODLOG_RECORDS_CALLER_LOG_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nodlog {

// The node's caller log, written by PCBoard: records of 64 bytes, 62 characters of text
// then CR LF; record k (from 1) at byte offset 64 x (k - 1). A partial last record is not
// counted. PCBoard ends a call with
//   N - 2  "      Minutes Used: 15"
//   N - 1  "03-06-94 (14:50) JOHN DOE Off Normally"
//   N      a rule of "*"
namespace caller_log {
inline constexpr size_t kRecordSize = 64;
inline constexpr size_t kTextWidth = 62;
// The details of a call (the minutes, the files, ...) are indented by this many blanks.
inline constexpr size_t kDetailIndent = 6;
// The character of the rule that starts a log and ends every call.
inline constexpr char kRuleChar = '*';
// The whole records of a log of `length` bytes.
inline int64_t RecordCount(int64_t length) { return length / static_cast<int64_t>(kRecordSize); }
// The 1-based byte position of record k (from 1); below 1 for k < 1.
inline int64_t RecordPosition(int64_t k) { return static_cast<int64_t>(kRecordSize) * (k - 1) + 1; }
}  // namespace caller_log

// True iff `name` occurs in `text` (exact case); an empty name occurs in any non-empty text.
bool NameOccursIn(std::string_view text, std::string_view name);
// TimeOff from a caller-log text: what stands between the first "(" and the ")" after it,
// cut or blank-padded to 5 (blank when the text starts with "(").
std::string TimeOffFrom(std::string_view text);
// MinutesUsed from a caller-log record: what follows the first ":" up to the next. A
// number of three digits or more (once trimmed) is taken whole; anything else is cut or
// blank-padded to 3.
std::string MinutesUsedFrom(std::string_view record_text);

// The record PCBoard writes the minutes in: its trimmed text starts with this label.
inline constexpr std::string_view kMinutesUsedLabel = "Minutes Used:";
bool IsMinutesRecord(std::string_view trimmed_text);
// The rule of "*" that starts a log and ends every call.
bool IsCallRule(std::string_view trimmed_text);

// What a log-off takes from the caller log.
struct LogOffEntry {
  // The next-to-last record names the caller; TimeOff is set only then.
  bool named = false;
  std::string TimeOff;
  // Set only when named and the minutes record is found.
  std::optional<std::string> MinutesUsed;
};

// The log-off's walk back through the caller log, pure: the reader asks Wanted() for the
// record to read next, reads it and hands it to Take(), until Wanted() is empty. Record
// N - 1 must name the caller; then the minutes record is the nearest one before it within
// the same call (back to the call's rule or the log's first record). A wanted record below
// 1 (a log too short for record N - 1 or the one before it) is for the reader to fail.
class LogOffSearch {
 public:
  // `name` is the caller's trimmed name as stored at the log-on.
  LogOffSearch(int64_t record_count, std::string name);

  std::optional<int64_t> Wanted() const { return wanted_; }
  // REQUIRES: Wanted(); `record` is that record's bytes (its first 62 count).
  void Take(std::string_view record);
  const LogOffEntry& Entry() const { return entry_; }

 private:
  std::string name_;
  std::optional<int64_t> wanted_;
  LogOffEntry entry_;
};

// The search over a whole log in memory; empty when the log is too short for it.
std::optional<LogOffEntry> FindLogOff(std::string_view log, std::string_view name);

}  // namespace nodlog

#endif  // NODLOG_RECORDS_CALLER_LOG_H_
