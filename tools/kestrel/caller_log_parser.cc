#include "kestrel/caller_log_parser.h"

#include <string.h>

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

// The node field that starts `rest`: "(3) " and a name after it; 0 when there is none.
// `rest` loses the field.
int TakeNodeField(std::string_view& rest) {
  if (rest.size() < 5 || rest[0] != '(') return 0;
  const size_t close = rest.find(')');
  if (close > 4 || close + 1 >= rest.size() || rest[close + 1] != ' ') return 0;
  const int node = Digits(rest.substr(1, close - 1));
  if (node < 1) return 0;
  const std::string_view after = TrimmedView(rest.substr(close + 1));
  if (after.empty()) return 0;
  rest = after;
  return node;
}

}  // namespace

// The rest of a log-on line, "NAME (SPEED) (G) CITY" split; views of the line.
struct CallerLogParser::LogOnFields {
  int node = 0;  // the node field; 0 without one
  std::string_view name, speed, speed_suffix, city;

  // False when `rest` is no log-on.
  bool Split(std::string_view rest) {
    std::string_view after_node = rest;
    const int field = TakeNodeField(after_node);
    if (field > 0 && SplitNameOn(after_node)) {
      node = field;
      return true;
    }
    node = 0;
    return SplitNameOn(rest);
  }

 private:
  bool SplitNameOn(std::string_view rest) {
    for (size_t i = rest.find(" (", 1); i != std::string_view::npos; i = rest.find(" (", i + 1)) {
      size_t speed_end = rest.find(')', i + 2);
      if (speed_end == std::string_view::npos) return false;
      std::string_view s = rest.substr(i + 2, speed_end - i - 2);
      if (s.empty() || s.find('(') != std::string_view::npos) continue;
      if (rest.substr(speed_end + 1, 2) != " (") continue;
      size_t mode_end = rest.find(')', speed_end + 3);
      if (mode_end == std::string_view::npos) continue;
      std::string_view mode = rest.substr(speed_end + 3, mode_end - speed_end - 3);
      if (mode.empty() || mode.size() > 3 || mode.find('(') != std::string_view::npos) continue;
      if (mode_end + 1 < rest.size() && rest[mode_end + 1] != ' ') continue;
      name = TrimmedView(rest.substr(0, i));
      if (name.empty()) return false;
      s = TrimmedView(s);
      size_t digits = 0;
      while (digits < s.size() && IsDigit(s[digits])) ++digits;
      if (digits == 0) digits = s.size();
      speed = s.substr(0, digits);
      speed_suffix = TrimmedView(s.substr(digits));
      city = TrimmedView(rest.substr(mode_end + 1));
      return true;
    }
    return false;
  }
};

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
  size_t end = lf;
  for (; end > 0 && (lf = LastLf(bytes, end)) != std::string_view::npos; end = lf) {
    Line(bytes.substr(lf + 1, end - lf - 1));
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

void CallerLogParser::Line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kLongestLine) {
    ++skipped_;
    return;
  }
  // PCBoard's rule, a fifth of a log, is the commonest line: it goes first.
  static const std::string kRule(caller_log::kTextWidth, '*');
  if (line == kRule) {
    Orphans();
    tail_.closed = true;
    return;
  }
  const std::string_view text = TrimmedView(line);
  if (text.empty()) return;
  if (IsCallRule(text)) {
    // A rule ends the call before it; what stands after it belongs to no call.
    Orphans();
    tail_.closed = true;
    return;
  }
  if (line[0] == ' ' || line[0] == '\t') {
    if (IsMinutesRecord(text)) {
      int minutes = Digits(TrimmedView(text.substr(kMinutesUsedLabel.size())));
      if (minutes >= 0) {
        if (tail_.minutes >= 0) ++skipped_;  // a later one, that this call cannot have too
        tail_.minutes = minutes;
      }
    }
    return;
  }
  std::optional<DatedLine> dated = ParseDatedLine(text);
  if (!dated) {
    ++skipped_;
    return;
  }
  LogOnFields fields;
  if (fields.Split(dated->rest)) {
    LogOn(dated->date, dated->time, fields);
    return;
  }
  if (tail_.has_end) ++skipped_;
  tail_.has_end = true;
  tail_.time_off.assign(dated->time);
  std::string_view said = dated->rest;
  TakeNodeField(said);
  tail_.end_rest.assign(said);
}

void CallerLogParser::LogOn(const CallDate& date, std::string_view time,
                            const LogOnFields& fields) {
  Call& c = call_;
  c.node = fields.node > 0 ? fields.node : node_;
  c.date = date;
  c.time_on.assign(time);
  c.name.assign(fields.name);
  c.speed.assign(fields.speed);
  c.speed_suffix.assign(fields.speed_suffix);
  c.city.assign(fields.city);
  c.minutes = tail_.minutes;
  c.end_text.clear();
  if (tail_.has_end) {
    c.time_off = tail_.time_off;
    std::string_view said = tail_.end_rest;
    if (said.starts_with(fields.name) &&
        (said.size() == fields.name.size() || said[fields.name.size()] == ' ')) {
      said.remove_prefix(fields.name.size());
    }
    c.end_text.assign(TrimmedView(said));
    c.end = c.end_text == kNormalEnd ? Call::End::kNormal : Call::End::kOther;
  } else {
    c.time_off.clear();
    c.end = newest_ && !tail_.closed ? Call::End::kOnLine : Call::End::kNone;
  }
  newest_ = false;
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
  return {parser.TakeCalls(), parser.Skipped()};
}

}  // namespace nodlog::kestrel
