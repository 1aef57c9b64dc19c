#include "kestrel/reading/caller_log_parser.h"

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "records/caller_log.h"
#include "support/strings.h"

namespace nodlog::kestrel {
namespace {

constexpr std::string_view kNormalEnd = "Off Normally";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The offset of the last LF in the first `end` bytes of `bytes`; npos when there is none.
size_t LastLf(std::string_view bytes, size_t end) {
  const void* lf = memrchr(bytes.data(), '\n', end);
  return lf == nullptr ? std::string_view::npos
                       : static_cast<size_t>(static_cast<const char*>(lf) - bytes.data());
}

// The value of `text` when it is 1 to 9 digits and nothing else; -1 otherwise.
int Digits(std::string_view text) {
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string TwoDigits(int n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// "(HH:MM)", a real time of day.
bool IsTimeInParentheses(std::string_view t) {
  if (t.size() != 7 || t[0] != '(' || t[3] != ':' || t[6] != ')') return false;
  int hours = Digits(t.substr(1, 2));
  int minutes = Digits(t.substr(4, 2));
  return hours >= 0 && hours < 24 && minutes >= 0 && minutes < 60;
}

// A line that starts with a date and a time: "MM-DD-YY (HH:MM)" and what follows, trimmed.
// The views are of the line.
struct DatedLine {
  CallDate date;
  std::string_view time;
  std::string_view rest;
};
std::optional<DatedLine> ParseDatedLine(std::string_view text) {
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view date_text = text.substr(0, blank);
  if (date_text.size() != 8 && date_text.size() != 10) return std::nullopt;
  std::optional<CallDate> date = ParseCallDate(date_text);
  if (!date) return std::nullopt;
  size_t at = text.find_first_not_of(' ', blank);
  if (at == std::string_view::npos || !IsTimeInParentheses(text.substr(at, 7))) {
    return std::nullopt;
  }
  std::string_view after = text.substr(at + 7);
  if (!after.empty() && after[0] != ' ') return std::nullopt;
  return DatedLine{*date, text.substr(at + 1, 5), TrimmedView(after)};
}

// The offsets of a byte, and of " (", in the few bytes of a line (as find, from `from`; npos
// when there is none).
size_t Find(std::string_view s, char c, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] == c) return i;
  }
  return std::string_view::npos;
}
size_t FindBlankParenthesis(std::string_view s, size_t from) {
  // A line has few parentheses and many blanks: the search goes from one "(" to the next.
  for (size_t open = from + 1; open < s.size(); ++open) {
    const void* at = memchr(s.data() + open, '(', s.size() - open);
    if (at == nullptr) break;
    open = static_cast<size_t>(static_cast<const char*>(at) - s.data());
    if (s[open - 1] == ' ') return open - 1;
  }
  return std::string_view::npos;
}

// The node field that starts `rest`: "(3) " and a name after it; 0 when there is none.
// `rest` loses the field.
int TakeNodeField(std::string_view& rest) {
  if (rest.size() < 5 || rest[0] != '(') return 0;
  const size_t close = Find(rest.substr(0, 5), ')');
  if (close > 4 || close + 1 >= rest.size() || rest[close + 1] != ' ') return 0;
  const int node = Digits(rest.substr(1, close - 1));
  if (node < 1) return 0;
  const std::string_view after = TrimmedView(rest.substr(close + 1));
  if (after.empty()) return 0;
  rest = after;
  return node;
}

// The rest of a log-on line, "NAME (SPEED) (G) CITY", split into `line`'s fields; false
// when `rest` is no log-on.
bool SplitNameOn(std::string_view rest, CallerLogLine& line) {
  constexpr size_t kNone = std::string_view::npos;
  for (size_t i = FindBlankParenthesis(rest, 1); i != kNone;
       i = FindBlankParenthesis(rest, i + 1)) {
    size_t speed_end = Find(rest, ')', i + 2);
    if (speed_end == kNone) return false;
    std::string_view s = rest.substr(i + 2, speed_end - i - 2);
    if (s.empty() || Find(s, '(') != kNone) continue;
    if (speed_end + 2 >= rest.size() || rest[speed_end + 1] != ' ' || rest[speed_end + 2] != '(') {
      continue;
    }
    size_t mode_end = Find(rest, ')', speed_end + 3);
    if (mode_end == kNone) continue;
    std::string_view mode = rest.substr(speed_end + 3, mode_end - speed_end - 3);
    if (mode.empty() || mode.size() > 3 || Find(mode, '(') != kNone) continue;
    if (mode_end + 1 < rest.size() && rest[mode_end + 1] != ' ') continue;
    line.name = TrimmedView(rest.substr(0, i));
    if (line.name.empty()) return false;
    s = TrimmedView(s);
    size_t digits = 0;
    while (digits < s.size() && IsDigit(s[digits])) ++digits;
    if (digits == 0) digits = s.size();
    line.speed = s.substr(0, digits);
    line.speed_suffix = TrimmedView(s.substr(digits));
    line.city = TrimmedView(rest.substr(mode_end + 1));
    return true;
  }
  return false;
}

}  // namespace

void ReadLogOnOrEnd(std::string_view rest, CallerLogLine& line) {
  // A log-on has a " (" after its name: an end line mostly has no "(" but the node field's.
  if (rest.size() > 2 && memchr(rest.data() + 2, '(', rest.size() - 2) == nullptr) {
    line.kind = CallerLogLine::Kind::kEnd;
    line.said = rest;
    TakeNodeField(line.said);
    return;
  }
  std::string_view after_node = rest;
  const int field = TakeNodeField(after_node);
  if (field > 0 && SplitNameOn(after_node, line)) {
    line.kind = CallerLogLine::Kind::kLogOn;
    line.node = field;
    return;
  }
  if (SplitNameOn(rest, line)) {
    line.kind = CallerLogLine::Kind::kLogOn;
    line.node = 0;
    return;
  }
  line.kind = CallerLogLine::Kind::kEnd;
  line.said = rest;
  TakeNodeField(line.said);
}

void ReadDetail(std::string_view text, CallerLogLine& read) {
  read.kind = CallerLogLine::Kind::kDetail;
  ReadCallerLogDetail(text, read.detail);
  read.detail_text = text;
}

void ReadCallerLogLine(std::string_view line, CallerLogLine& read) {
  using Kind = CallerLogLine::Kind;
  read.kind = Kind::kNothing;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > CallerLogParser::kLongestLine) {
    read.kind = Kind::kNotUnderstood;
    return;
  }
  // PCBoard's rule, a fifth of a log, is the commonest line: it goes first.
  static const std::string kRule(caller_log::kTextWidth, caller_log::kRuleChar);
  if (line == kRule) {
    read.kind = Kind::kRule;
    return;
  }
  const std::string_view text = TrimmedView(line);
  if (text.empty()) return;
  if (IsCallRule(text)) {
    read.kind = Kind::kRule;
    return;
  }
  if (line[0] == ' ' || line[0] == '\t') {
    if (IsMinutesRecord(text)) {
      read.minutes = Digits(TrimmedView(text.substr(kMinutesUsedLabel.size())));
      if (read.minutes >= 0) {
        read.kind = Kind::kMinutes;
        return;
      }
    }
    ReadDetail(text, read);
    return;
  }
  std::optional<DatedLine> dated = ParseDatedLine(text);
  if (!dated) {
    read.kind = Kind::kNotUnderstood;
    return;
  }
  read.date = dated->date;
  read.time = dated->time;
  ReadLogOnOrEnd(dated->rest, read);
}

std::optional<CallDate> ParseCallDate(std::string_view t) {
  CallDate d;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    d = {Digits(t.substr(0, 4)), Digits(t.substr(5, 2)), Digits(t.substr(8, 2))};
  } else if ((t.size() == 10 || t.size() == 8) && t[2] == '-' && t[5] == '-') {
    d = {Digits(t.substr(6)), Digits(t.substr(0, 2)), Digits(t.substr(3, 2))};
    if (t.size() == 8 && d.year >= 0) d.year += d.year >= 80 ? 1900 : 2000;
  } else {
    return std::nullopt;
  }
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > DaysInMonth(d.year, d.month)) {
    return std::nullopt;
  }
  return d;
}

CallDate NextDay(CallDate d) {
  if (++d.day > DaysInMonth(d.year, d.month)) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

std::string DateText(const CallDate& d) {
  return TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + TwoDigits(d.year / 100) +
         TwoDigits(d.year);
}

std::string IsoDate(const CallDate& d) {
  return TwoDigits(d.year / 100) + TwoDigits(d.year) + "-" + TwoDigits(d.month) + "-" +
         TwoDigits(d.day);
}

int64_t Call::When() const {
  int64_t day = (static_cast<int64_t>(date.year) * 12 + date.month) * 31 + date.day;
  int minutes =
      time_on.size() == 5 ? Digits(time_on.substr(0, 2)) * 60 + Digits(time_on.substr(3)) : 0;
  return day * 1440 + minutes;
}

void CallerLogParser::Tail::Clear() {
  has_end = false;
  time_off.clear();
  end_rest.clear();
  minutes = -1;
  closed = false;
  activity.Clear();
  used = false;
}

void CallerLogParser::AddEarlier(std::string_view bytes) {
  if (done_) return;
  if (in_last_line_) {
    size_t lf = LastLf(bytes, bytes.size());
    if (lf == std::string_view::npos) return;
    in_last_line_ = false;
    bytes = bytes.substr(0, lf);
  }
  size_t lf = LastLf(bytes, bytes.size());
  if (lf == std::string_view::npos) {
    // All of it belongs to the line carried, whose start is earlier still.
    if (overlong_) return;
    carry_.insert(0, bytes);
    // A carried CR does not count: it is the line's end, which Line() does not count either.
    if (carry_.size() > kLongestLine + 1) {
      overlong_ = true;
      carry_.clear();
    }
    return;
  }
  // The line across this piece and the one after it.
  if (std::exchange(overlong_, false)) {
    ++skipped_;
  } else if (carry_.empty()) {
    Line(bytes.substr(lf + 1));
  } else {
    carry_.insert(0, bytes.substr(lf + 1));
    Line(carry_);
  }
  carry_.clear();
  // Each line ends where the one after it starts.
  // A record of PCBoard's (62 characters, CR LF) starts 64 bytes before the next one: its
  // LF is looked for there first.
  constexpr size_t kRecord = caller_log::kTextWidth + 2;
  static_assert(kRecord == 64);
  size_t end = lf;
  while (end > 0) {
    if (records_ != nullptr && (end = records_(bytes.substr(0, end), *this)) == 0) break;
    if (end >= kRecord && IsRecordAfterLf(bytes.data() + end - kRecord)) {
      lf = end - kRecord;
    } else if ((lf = LastLf(bytes, end)) == std::string_view::npos) {
      break;
    }
    Line(std::string_view(bytes.data() + lf + 1, end - lf - 1));
    end = lf;
  }
  if (end > kLongestLine + 1) {
    overlong_ = true;
  } else {
    carry_.assign(bytes.substr(0, end));
  }
}

void CallerLogParser::AtStart() {
  if (in_last_line_ || done_) return;
  if (std::exchange(overlong_, false)) {
    ++skipped_;
  } else {
    Line(carry_);
  }
  carry_.clear();
  in_last_line_ = true;  // nothing more is read
  Orphans();
}

std::vector<Call> CallerLogParser::TakeCalls() { return std::exchange(calls_, {}); }

void CallerLogParser::Orphans() {
  skipped_ += (tail_.has_end ? 1 : 0) + (tail_.minutes >= 0 ? 1 : 0);
  tail_.Clear();
}

std::vector<std::string> CallerLogParser::FirstUnknownDetails() const {
  // Slot k % kUnknownKept holds the k-th read (from 0); the last read is the earliest.
  std::vector<std::string> first;
  const int64_t kept = std::min<int64_t>(unknown_details_, kUnknownKept);
  for (int64_t k = unknown_details_ - 1; k >= unknown_details_ - kept; --k) {
    first.push_back(unknown_kept_[static_cast<size_t>(k) % kUnknownKept]);
  }
  return first;
}

void CallerLogParser::Line(std::string_view line) {
  read_(line, line_);
  Take(line_);
}

void CallerLogParser::KeepUnknown(std::string_view text) {
  // The earliest in the log are wanted: the latest read, kept in a ring whose strings keep
  // their room, so that a log full of them costs no allocation a line.
  if (unknown_kept_.size() < kUnknownKept) unknown_kept_.resize(kUnknownKept);
  unknown_kept_[static_cast<size_t>(unknown_details_) % kUnknownKept].assign(text);
  ++unknown_details_;
}

void CallerLogParser::TakeOther(const CallerLogLine& read) {
  using Kind = CallerLogLine::Kind;
  switch (read.kind) {
    case Kind::kNothing:
    case Kind::kDetail:  // taken by Take() itself
    case Kind::kRule:
      return;
    case Kind::kMinutes:
      if (tail_.minutes >= 0) ++skipped_;  // a later one, that this call cannot have too
      tail_.minutes = read.minutes;
      tail_.used = true;
      return;
    case Kind::kLogOn:
      LogOn(read);
      return;
    case Kind::kEnd:
      if (tail_.has_end) ++skipped_;
      tail_.has_end = true;
      // A reader of log-ons is given no time off.
      if (!take_log_on_) tail_.time_off.assign(read.time);
      tail_.end_rest.assign(read.said);
      tail_.used = true;
      return;
    case Kind::kNotUnderstood:
      ++skipped_;
      return;
  }
}

void CallerLogParser::LogOn(const CallerLogLine& line) {
  tail_.activity.Finish();
  std::string_view said;
  Call::End end = newest_ && !tail_.closed ? Call::End::kOnLine : Call::End::kNone;
  if (tail_.has_end) {
    said = tail_.end_rest;
    if (said.starts_with(line.name) &&
        (said.size() == line.name.size() || said[line.name.size()] == ' ')) {
      said.remove_prefix(line.name.size());
    }
    said = TrimmedView(said);
    end = said == kNormalEnd ? Call::End::kNormal : Call::End::kOther;
    // An end line that says how ("Carrier Lost"), when no detail line said it.
    if (end == Call::End::kOther && tail_.activity.ended == CallerLogDetail::Ended::kNotSaid) {
      const CallerLogDetail how = ReadCallerLogDetail(said);
      if (how.kind == CallerLogDetail::Kind::kEnded) tail_.activity.ended = how.ended;
    }
  }
  newest_ = false;
  if (take_log_on_) {
    if (!done_ && !take_log_on_(line, tail_.minutes, end, tail_.activity)) done_ = true;
    tail_.Clear();
    return;
  }
  Call& c = call_;
  c.node = line.node > 0 ? line.node : node_;
  c.date = line.date;
  c.time_on.assign(line.time);
  c.name.assign(line.name);
  c.speed.assign(line.speed);
  c.speed_suffix.assign(line.speed_suffix);
  c.city.assign(line.city);
  c.minutes = tail_.minutes;
  c.end = end;
  c.end_text.assign(said);
  if (tail_.has_end) {
    c.time_off = tail_.time_off;
  } else {
    c.time_off.clear();
  }
  std::swap(c.activity, tail_.activity);
  tail_.Clear();
  if (!take_) {
    calls_.push_back(c);
  } else if (!done_ && !take_(c)) {
    done_ = true;
  }
}

ParsedCallerLog ParseCallerLog(std::string_view bytes, int node) {
  CallerLogParser parser(node);
  parser.AddEarlier(bytes);
  parser.AtStart();
  return {parser.TakeCalls(), parser.Skipped(), parser.UnknownDetails()};
}

}  // namespace nodlog::kestrel
