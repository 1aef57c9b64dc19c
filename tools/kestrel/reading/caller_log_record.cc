#include "kestrel/reading/caller_log_record.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "kestrel/reading/byte_masks.h"
#include "kestrel/reading/detail_record.h"
#include "records/caller_log.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

using Kind = CallerLogLine::Kind;
constexpr size_t kWidth = caller_log::kTextWidth;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

constexpr std::string_view kBlanks =
    "                                                              ";
static_assert(kBlanks.size() == kWidth);

// The 62 characters at `p` are all stars.
bool IsRule(const char* p) {
  static_assert(kWidth == 62);
  return ByteMask62(p, caller_log::kRuleChar) == (uint64_t{1} << kWidth) - 1;
}

// The minutes record, its label known to stand after the indent: "      Minutes Used: N" and
// blanks to the end, N of 1 to 9 digits: its N; -1 otherwise.
int FixedMinutes(const char* p) {
  size_t at = caller_log::kDetailIndent + kMinutesUsedLabel.size();
  while (at < kWidth && p[at] == ' ') ++at;
  const size_t first = at;
  int value = 0;
  while (at < kWidth && IsDigit(p[at]) && at - first < 9) value = value * 10 + (p[at++] - '0');
  if (at == first) return -1;
  return ByteMask62(p, ' ') >> at == (uint64_t{1} << (kWidth - at)) - 1 ? value : -1;
}

// The reader's memory of the last day read. The log goes day by day: the day of the line
// before is the likeliest, and is kept, in plain fields (an optional copied out of them and
// read back at once stalled the load).
class DayMemo {
 public:
  // The day of "MM-DD-YY" at `p` into `date`, as ParseCallDate reads it; false (`date` left
  // as it was) when it is none.
  bool Read(const char* p, CallDate& date) {
    uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    if (bytes != last_bytes_ || last_.year == 0) {
      last_ = ParseCallDate(std::string_view(p, 8)).value_or(CallDate{});
      last_bytes_ = bytes;
    }
    if (last_.year == 0) return false;
    date = last_;
    return true;
  }

 private:
  uint64_t last_bytes_ = 0;
  CallDate last_;  // year 0: no day
};

// The 8 bytes at `p` are `shape`: where it has a digit ('0') a digit, elsewhere its byte.
bool HasShape(const char* p, uint64_t shape, uint64_t digits) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ULL;
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // A digit is 0x30 to 0x39: its high half is 3, and stays 3 when 6 is added to it. A byte
  // of no digit that carries into the next one fails the first test already.
  const uint64_t six = digits & 0x0606060606060606ULL;
  return ((word & ~digits) == (shape & ~digits)) && ((word & digits & kHigh) == (shape & digits)) &&
         (((word + six) & digits & kHigh) == (shape & digits));
}

// "MM-DD-YY (HH:MM) " at the start, a real day and time, into `line`; false otherwise.
bool FixedDateAndTime(const char* p, CallerLogLine& line, DayMemo& days) {
  static constexpr uint64_t kDate = Word("00-00-00");
  static constexpr uint64_t kDateDigits = Word("\xFF\xFF\0\xFF\xFF\0\xFF\xFF");
  static constexpr uint64_t kTime = Word(" (00:00)");
  static constexpr uint64_t kTimeDigits = Word("\0\0\xFF\xFF\0\xFF\xFF\0");
  if (!HasShape(p, kDate, kDateDigits) || !HasShape(p + 8, kTime, kTimeDigits) || p[16] != ' ' ||
      TwoDigits(p + 10) >= 24 || TwoDigits(p + 13) >= 60) {
    return false;
  }
  if (!days.Read(p, line.date)) return false;
  line.time = std::string_view(p + 10, 5);
  return true;
}

// A byte that TrimmedView takes off the ends of a field.
inline bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// Where a record's text holds blanks and parentheses: bit k for its byte k, of the 62.
struct RecordBytes {
  uint64_t blank = 0;
  uint64_t open = 0;   // '('
  uint64_t close = 0;  // ')'
  // The same of the bytes from `from` on, bit 0 for byte `from`, up to `size` of them.
  RecordBytes From(size_t from, size_t size) const {
    const uint64_t kept = (uint64_t{1} << size) - 1;  // size < 64
    return {(blank >> from) & kept, (open >> from) & kept, (close >> from) & kept};
  }
};

RecordBytes FindRecordBytes(const char* p) {
  return {ByteMask62(p, ' '), ByteMask62(p, '('), ByteMask62(p, ')')};
}

// The offset of the first bit of `bits` at `from` or after; `none` when there is none.
size_t FirstFrom(uint64_t bits, size_t from, size_t none) {
  bits &= ~uint64_t{0} << from;  // from < 64
  return bits == 0 ? none : static_cast<size_t>(std::countr_zero(bits));
}

// `rest` as ReadLogOnOrEnd splits it into a log-on, "NAME (SPEED) (M) CITY" with blanks
// single where they part the fields, and its first " (" the speed's: into `line`; false
// for any other line, which ReadLogOnOrEnd reads. `rest` is trimmed; `bytes` are of it.
bool FixedLogOn(std::string_view rest, const RecordBytes& bytes, CallerLogLine& line) {
  const char* r = rest.data();
  const size_t size = rest.size();
  // The blank before the speed's "(": the first " (" after the name's first character.
  const size_t open = FirstFrom(bytes.open, 2, 0);
  if (size <= 2 || open == 0) return false;
  const size_t i = open - 1;
  if (r[i] != ' ' || IsTrimmed(r[i - 1])) return false;
  const uint64_t parentheses = bytes.open | bytes.close;
  const size_t speed_end = FirstFrom(parentheses, i + 2, size);
  if (speed_end == i + 2 || speed_end + 2 >= size || r[speed_end] != ')' ||
      r[speed_end + 1] != ' ' || r[speed_end + 2] != '(' || IsTrimmed(r[i + 2]) ||
      IsTrimmed(r[speed_end - 1])) {
    return false;
  }
  // The mode: one to three characters and ")".
  const size_t mode_end = FirstFrom(parentheses, speed_end + 3, size);
  if (mode_end >= size || r[mode_end] != ')' || mode_end == speed_end + 3 ||
      mode_end - speed_end - 3 > 3) {
    return false;
  }
  size_t city = mode_end + 1;
  if (city < size) {
    if (r[city] != ' ' || IsTrimmed(r[city + 1])) return false;
    ++city;
  }
  const std::string_view speed(r + i + 2, speed_end - i - 2);
  size_t digits = 0;
  while (digits < speed.size() && IsDigit(speed[digits])) ++digits;
  if (digits == 0) digits = speed.size();
  if (digits < speed.size() && IsTrimmed(speed[digits])) return false;
  line.kind = Kind::kLogOn;
  line.name = std::string_view(r, i);
  line.speed = std::string_view(speed.data(), digits);
  line.speed_suffix = std::string_view(speed.data() + digits, speed.size() - digits);
  line.city = std::string_view(r + city, size - city);
  return true;
}

// The rest of a dated record after its time: a log-on, with or without the node field
// ("(3) " before the name), or an end. `bytes` are of `rest`.
void FixedLogOnOrEnd(std::string_view rest, const RecordBytes& bytes, CallerLogLine& line) {
  size_t name_at = 0;
  int node = 0;
  if (rest[0] == '(') {
    // "(N) " and the name after it, N of 1 to 3 digits and not 0.
    size_t close = 1;
    while (close < rest.size() && close < 4 && IsDigit(rest[close])) {
      node = node * 10 + (rest[close++] - '0');
    }
    if (close == 1 || node == 0 || close + 2 >= rest.size() || rest[close] != ')' ||
        rest[close + 1] != ' ' || IsTrimmed(rest[close + 2])) {
      return ReadLogOnOrEnd(rest, line);
    }
    name_at = close + 2;
  }
  const std::string_view name_on(rest.data() + name_at, rest.size() - name_at);
  if (rest.size() > 2 && (bytes.open >> 2) == 0) {
    // No "(" but the node field's: an end, as ReadLogOnOrEnd has it.
    line.kind = Kind::kEnd;
    line.said = name_on;
    return;
  }
  if (!FixedLogOn(name_on, bytes.From(name_at, name_on.size()), line)) {
    return ReadLogOnOrEnd(rest, line);
  }
  line.node = node;
}

// A dated record, its rest read by FixedLogOnOrEnd, into `read`; false for a line that is
// not plainly one. Apart, so that the commoner lines cost no more than their own reading.
[[gnu::noinline]] bool FixedDated(std::string_view line, CallerLogLine& read, DayMemo& days) {
  const char* p = line.data();
  if (!FixedDateAndTime(p, read, days)) return false;
  // The rest starts at 17 and ends at its last non-blank, as TrimmedView would have it.
  constexpr size_t kRest = 17;
  const RecordBytes bytes = FindRecordBytes(p);
  const uint64_t other = ~bytes.blank & ((uint64_t{1} << kWidth) - 1);
  if ((other >> kRest) == 0) return false;
  const size_t end = static_cast<size_t>(64 - std::countl_zero(other));
  if (IsTrimmed(p[kRest]) || IsTrimmed(p[end - 1])) return false;
  FixedLogOnOrEnd(std::string_view(p + kRest, end - kRest), bytes.From(kRest, end - kRest), read);
  return true;
}

// Inlined into the records loop, which calls it for every record. With `passing`, a detail
// whose label says it is of a kind that parser does not want (nor of no known form, which
// it does not count either) is read as nothing.
[[gnu::always_inline]] inline void ReadRecord(std::string_view line, CallerLogLine& read,
                                              DayMemo& days,
                                              const CallerLogParser* passing = nullptr) {
  if (line.size() != kWidth + 1 || line[kWidth] != '\r') return ReadCallerLogLine(line, read);
  const char* p = line.data();
  if (p[0] == caller_log::kRuleChar) {
    if (IsRule(p)) {
      read.kind = Kind::kRule;
      return;
    }
  } else if (p[0] == ' ') {
    // Indented text that neither is blank nor starts with a rule's star: a detail.
    constexpr size_t kIndent = caller_log::kDetailIndent;
    const char first = p[kIndent];
    if (std::memcmp(p, kBlanks.data(), kIndent) == 0 && first != ' ' && first != '\t' &&
        first != '\0' && first != caller_log::kRuleChar) {
      if (first == kMinutesUsedLabel[0] &&
          std::memcmp(p + kIndent, kMinutesUsedLabel.data(), kMinutesUsedLabel.size()) == 0) {
        read.minutes = FixedMinutes(p);
        if (read.minutes >= 0) {
          read.kind = Kind::kMinutes;
          return;
        }
        return ReadCallerLogLine(line, read);
      }
      if (passing != nullptr) {
        const CallerLogDetail::Kind label = DetailRecordLabel(p);
        if (label != CallerLogDetail::Kind::kUnknown && !passing->Wants(label)) {
          read.kind = Kind::kNothing;
          return;
        }
      }
      // The text ends at its last non-blank, as TrimmedView would have it.
      const uint64_t blanks = ByteMask62(p, ' ');
      const uint64_t other = ~blanks & ((uint64_t{1} << kWidth) - 1);
      const size_t end = static_cast<size_t>(64 - std::countl_zero(other));
      const std::string_view text(p + kIndent, end - kIndent);
      if (IsTrimmed(p[end - 1])) return ReadDetail(TrimmedView(text), read);
      if (!ReadDetailRecord(p, end, blanks, read.detail)) return ReadDetail(text, read);
      read.kind = Kind::kDetail;
      read.detail_text = text;
      return;
    }
  } else if (FixedDated(line, read, days)) {
    return;
  }
  ReadCallerLogLine(line, read);
}

}  // namespace

void ReadCallerLogRecord(std::string_view line, CallerLogLine& read) {
  DayMemo days;
  ReadRecord(line, read, days);
}

size_t ReadCallerLogRecords(std::string_view bytes, CallerLogParser& parser) {
  constexpr size_t kRecord = kWidth + 2;
  CallerLogLine read;
  DayMemo days;
  // A reader that counts no detail of unknown form takes none of a kind it does not want:
  // a detail whose label says it is of such a kind (or of no known form) is passed over.
  const CallerLogParser* passing =
      parser.Wants(CallerLogDetail::Kind::kUnknown) ? nullptr : &parser;
  size_t end = bytes.size();
  while (end >= kRecord && IsRecordAfterLf(bytes.data() + end - kRecord)) {
    ReadRecord(std::string_view(bytes.data() + end - kRecord + 1, kRecord - 1), read, days,
               passing);
    if (read.kind != Kind::kNothing) parser.Take(read);
    end -= kRecord;
  }
  return end;
}

}  // namespace nodlog::kestrel
