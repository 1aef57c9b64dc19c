#include "kestrel/caller_log_parser.h"

#include <utility>

#include "support/strings.h"
#include "wholog/caller_log.h"

namespace nodlog::kestrel {
namespace {

constexpr std::string_view kNormalEnd = "Off Normally";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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
struct DatedLine {
  CallDate date;
  std::string time;
  std::string rest;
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
  return DatedLine{*date, std::string(text.substr(at + 1, 5)), Trim(after)};
}

// The rest of a log-on line, "NAME (SPEED) (G) CITY", split; false when it is not one.
bool SplitLogOn(std::string_view rest, std::string& name, std::string& speed, std::string& city) {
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
    name = Trim(rest.substr(0, i));
    if (name.empty()) return false;
    speed = Trim(s);
    city = Trim(rest.substr(mode_end + 1));
    return true;
  }
  return false;
}

}  // namespace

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

void CallerLogParser::AddEarlier(std::string_view bytes) {
  if (in_last_line_) {
    size_t lf = bytes.rfind('\n');
    if (lf == std::string_view::npos) return;
    in_last_line_ = false;
    bytes = bytes.substr(0, lf);
  }
  std::string text;
  text.reserve(bytes.size() + carry_.size());
  text.append(bytes);
  text.append(carry_);
  carry_.clear();
  // Each line ends where the one after it starts; the last ends at the end of `text`.
  bool overlong = std::exchange(overlong_, false);
  size_t end = text.size();
  for (size_t lf; end > 0 && (lf = text.rfind('\n', end - 1)) != std::string::npos; end = lf) {
    if (std::exchange(overlong, false)) {
      ++skipped_;
    } else {
      Line(std::string_view(text).substr(lf + 1, end - lf - 1));
    }
  }
  // A carried CR does not count: it is the line's end, which Line() does not count either.
  if (overlong || end > kLongestLine + 1) {
    overlong_ = true;
  } else {
    carry_ = text.substr(0, end);
  }
}

void CallerLogParser::AtStart() {
  if (in_last_line_) return;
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
  tail_ = Tail{};
}

void CallerLogParser::Line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kLongestLine) {
    ++skipped_;
    return;
  }
  const std::string text = Trim(line);
  if (text.empty()) return;
  if (IsCallRule(text)) {
    // A rule ends the call before it; what stands after it belongs to no call.
    Orphans();
    tail_.closed = true;
    return;
  }
  if (line[0] == ' ' || line[0] == '\t') {
    if (IsMinutesRecord(text)) {
      int minutes = Digits(Trim(std::string_view(text).substr(kMinutesUsedLabel.size())));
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
  std::string name, speed, city;
  if (SplitLogOn(dated->rest, name, speed, city)) {
    LogOn(dated->date, dated->time, name, speed, city);
    return;
  }
  if (tail_.has_end) ++skipped_;
  tail_.has_end = true;
  tail_.time_off = dated->time;
  tail_.end_rest = dated->rest;
}

void CallerLogParser::LogOn(const CallDate& date, std::string_view time, std::string_view name,
                            std::string_view speed, std::string_view city) {
  Call c;
  c.node = node_;
  c.date = date;
  c.time_on = time;
  c.name = name;
  c.speed = speed;
  c.city = city;
  c.minutes = tail_.minutes;
  if (tail_.has_end) {
    c.time_off = tail_.time_off;
    std::string_view said = tail_.end_rest;
    if (said.starts_with(name) && (said.size() == name.size() || said[name.size()] == ' ')) {
      said.remove_prefix(name.size());
    }
    c.end_text = Trim(said);
    c.end = c.end_text == kNormalEnd ? Call::End::kNormal : Call::End::kOther;
  } else {
    c.end = newest_ && !tail_.closed ? Call::End::kOnLine : Call::End::kNone;
  }
  newest_ = false;
  tail_ = Tail{};
  calls_.push_back(std::move(c));
}

ParsedCallerLog ParseCallerLog(std::string_view bytes, int node) {
  CallerLogParser parser(node);
  parser.AddEarlier(bytes);
  parser.AtStart();
  return {parser.TakeCalls(), parser.Skipped()};
}

}  // namespace nodlog::kestrel
