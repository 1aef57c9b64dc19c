#include "kestrel/caller_log_record.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <optional>

#include "support/strings.h"
#include "wholog/caller_log.h"

namespace nodlog::kestrel {
namespace {

using Kind = CallerLogLine::Kind;
constexpr size_t kWidth = caller_log::kTextWidth;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

constexpr std::string_view kBlanks = "                                                              ";
static_assert(kBlanks.size() == kWidth);

// "      Minutes Used: N" and blanks to the end, N of 1 to 9 digits: its N; -1 otherwise.
int FixedMinutes(const char* p) {
  static constexpr std::string_view kLabel = "      Minutes Used:";
  if (std::memcmp(p, kLabel.data(), kLabel.size()) != 0) return -1;
  size_t at = kLabel.size();
  while (at < kWidth && p[at] == ' ') ++at;
  const size_t first = at;
  int value = 0;
  while (at < kWidth && IsDigit(p[at]) && at - first < 9) value = value * 10 + (p[at++] - '0');
  if (at == first) return -1;
  return std::memcmp(p + at, kBlanks.data(), kWidth - at) == 0 ? value : -1;
}

// The day of "MM-DD-YY", as ParseCallDate reads it. The log goes day by day: the day of the
// line before is the likeliest, and is kept.
std::optional<CallDate> FixedDate(const char* p) {
  thread_local uint64_t last_bytes = 0;
  thread_local std::optional<CallDate> last;
  uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  if (bytes != last_bytes || !last) {
    last = ParseCallDate(std::string_view(p, 8));
    last_bytes = bytes;
  }
  return last;
}

// "MM-DD-YY (HH:MM) " at the start, a real day and time, into `line`; false otherwise.
bool FixedDateAndTime(const char* p, CallerLogLine& line) {
  if (p[2] != '-' || p[5] != '-' || p[8] != ' ' || p[9] != '(' || p[12] != ':' || p[15] != ')' ||
      p[16] != ' ' || !IsDigit(p[0]) || !IsDigit(p[1]) || !IsDigit(p[3]) || !IsDigit(p[4]) ||
      !IsDigit(p[6]) || !IsDigit(p[7]) || !IsDigit(p[10]) || !IsDigit(p[11]) ||
      !IsDigit(p[13]) || !IsDigit(p[14]) || TwoDigits(p + 10) >= 24 || TwoDigits(p + 13) >= 60) {
    return false;
  }
  const std::optional<CallDate> date = FixedDate(p);
  if (!date) return false;
  line.date = *date;
  line.time = std::string_view(p + 10, 5);
  return true;
}

}  // namespace

void ReadCallerLogRecord(std::string_view line, CallerLogLine& read) {
  if (line.size() != kWidth + 1 || line[kWidth] != '\r') return ReadCallerLogLine(line, read);
  const char* p = line.data();
  if (p[0] == '*') {
    static const std::string kRule(kWidth, '*');
    if (std::memcmp(p, kRule.data(), kWidth) == 0) {
      read.kind = Kind::kRule;
      return;
    }
  } else if (p[0] == ' ') {
    // Indented text that neither is blank nor starts with a rule's star: a detail.
    const char first = p[6];
    if (std::memcmp(p, kBlanks.data(), 6) == 0 && first != ' ' && first != '\t' &&
        first != '\0' && first != '*') {
      read.kind = Kind::kNothing;
      if (first != 'M') return;
      read.minutes = FixedMinutes(p);
      if (read.minutes >= 0) {
        read.kind = Kind::kMinutes;
        return;
      }
      if (std::memcmp(p + 6, "Minutes Used:", 13) != 0) return;
    }
  } else if (FixedDateAndTime(p, read)) {
    ReadLogOnOrEnd(TrimmedView(line.substr(16, kWidth - 16)), read);
    return;
  }
  ReadCallerLogLine(line, read);
}

}  // namespace nodlog::kestrel
