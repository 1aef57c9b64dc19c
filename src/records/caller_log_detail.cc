/*
 * Turns the detail lines of a caller log into typed details and gathers those of one call into its
 * activity. A line is recognised by its first character and label, or failing that by its last
 * word, and the result holds views into the text read. CallActivity copies what it keeps, so the
 * text may go once a detail is taken. Details are taken from the call's end towards its start;
 * Finish then puts the lists in log order, and Clear readies the object for another call.
 */
#include "records/caller_log_detail.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "records/caller_log.h"

namespace nodlog {
namespace {

using std::string_view_literals::operator""sv;

using Kind = CallerLogDetail::Kind;
using Ended = CallerLogDetail::Ended;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Requires "HH:MM", since the five characters are indexed unchecked; "12:46" gives 766.
int MinutesOfDay(std::string_view t) {
  return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0');
}

// `text` starts with `label`. Compared eight bytes at a time (the last eight overlapping),
// which the compiler turns into a few loads for a label of known length: every detail line
// is compared with several labels.
template <size_t N>
bool StartsWith(std::string_view text, const char (&label)[N]) {
  // N counts the literal's closing zero byte, which is not part of the label.
  constexpr size_t n = N - 1;
  if (text.size() < n) return false;
  if constexpr (n < 8) {
    return std::memcmp(text.data(), label, n) == 0;
  } else {
    for (size_t at = 0; at < n; at += 8) {
      // For the 12 characters of "Carrier Lost" the steps compare bytes 0 to 7 and then 4 to 11;
      // starting the second at 8 would read past the label.
      const size_t from = at + 8 <= n ? at : n - 8;
      uint64_t a;
      uint64_t b;
      // Copied with memcpy because neither address need be aligned for a 64-bit load.
      std::memcpy(&a, text.data() + from, 8);
      std::memcpy(&b, label + from, 8);
      if (a != b) return false;
    }
    return true;
  }
}

// `text` after `label` when it starts with it; false otherwise.
template <size_t N>
bool After(std::string_view text, const char (&label)[N], std::string_view& rest) {
  // On a mismatch `rest` keeps its value, so a caller can try several labels in turn.
  if (!StartsWith(text, label)) return false;
  rest = text.substr(N - 1);
  return true;
}

// For a label held as a string_view, such as kMinutesUsedLabel, whose length is not part of its
// type.
bool After(std::string_view text, std::string_view label, std::string_view& rest) {
  if (!text.starts_with(label)) return false;
  rest = text.substr(label.size());
  return true;
}

[[gnu::always_inline]] inline std::string_view TrimBlanks(std::string_view t) {
  size_t first = 0;
  size_t end = t.size();
  while (first < end && t[first] == ' ') ++first;
  while (end > first && t[end - 1] == ' ') --end;
  return t.substr(first, end - first);
}

// The next blank-parted word of `rest`, which loses it and the blanks before it.
[[gnu::always_inline]] inline std::string_view NextWord(std::string_view& rest) {
  size_t first = 0;
  while (first < rest.size() && rest[first] == ' ') ++first;
  size_t blank = first;
  while (blank < rest.size() && rest[blank] != ' ') ++blank;
  // Empty when `rest` held nothing but blanks, which is how loops over the words end.
  const std::string_view word = rest.substr(first, blank - first);
  rest = rest.substr(blank);
  return word;
}

// "Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877", after "Batch Dnld:".
void Batch(std::string_view rest, bool upload, CallerLogDetail& d) {
  // The kind is set before the figures are read, so a line cut after "Batch Dnld: 1" is still a
  // batch, with bytes and cps left at -1.
  d.kind = Kind::kBatch;
  d.upload = upload;
  d.files = CallerLogCount(NextWord(rest));
  std::string_view value;
  if (After(TrimBlanks(rest), "Bytes:", value)) {
    rest = value;
    d.bytes = CallerLogCount(NextWord(rest));
    if (After(TrimBlanks(rest), "Avg. CPS:", value)) {
      rest = value;
      d.cps = CallerLogCount(NextWord(rest));
    }
  }
}

// "(D) SHOWFR11.ZIP  Completed using Z (B)  T/E=1  CPS=1877", after "(D) "; kUnknown when it
// is no transfer.
void Transfer(std::string_view rest, bool upload, CallerLogDetail& d) {
  // The file name is taken up to the first blank, and nothing is stored in `d.kind` until one of
  // the two outcomes has been found.
  const std::string_view file = NextWord(rest);
  rest = TrimBlanks(rest);
  std::string_view after;
  if (file.empty()) return;
  if (After(rest, "Completed using", after)) {
    d.completed = true;
  } else if (!After(rest, "Aborted using", after)) {
    return;
  }
  d.text = file;
  d.kind = Kind::kTransfer;
  d.upload = upload;
  d.protocol = NextWord(after);
  // What follows, each word whole unless the record's end cut it.
  for (std::string_view word = NextWord(after); !word.empty(); word = NextWord(after)) {
    std::string_view value;
    if (word == "(B)"sv) {
      d.batch = true;
    } else if (After(word, "T/E=", value)) {
      d.errors = CallerLogCount(value);
    } else if (After(word, "CPS=", value)) {
      d.cps = CallerLogCount(value);
    }
  }
}

}  // namespace

// "Support (1) Conference" loses its suffix, then gives the name "Support" and the number 1.
void ReadJoinedConference(std::string_view name, CallerLogDetail& d) {
  if (name.ends_with(" Conference"sv)) name.remove_suffix(" Conference"sv.size());
  name = TrimBlanks(name);
  int64_t number = -1;
  // The last parenthesis is looked for, so that a name with parentheses of its own can still be
  // followed by a number.
  const size_t open = name.rfind('(');
  if (open != std::string_view::npos && name.back() == ')' &&
      (open == 0 || name[open - 1] == ' ')) {
    // For "Support (1)", open is 8 and the size 11, so one character is taken from position 9.
    number = CallerLogCount(name.substr(open + 1, name.size() - open - 2));
    // When the parentheses hold no count they belong to the name, as in "Games (old)", and the
    // number stays -1.
    if (number >= 0) name = TrimBlanks(name.substr(0, open));
  }
  if (name.empty()) return;
  d.kind = Kind::kConference;
  d.text = name;
  d.number = number;
}

namespace {

void Ending(Ended ended, CallerLogDetail& d) {
  d.kind = Kind::kEnded;
  d.ended = ended;
}

// Details PCBoard writes that say nothing a call keeps, by how their text starts.
constexpr std::array<std::string_view, 24> kNotedStarts = {
    "Bulletin Read:",
    "Viewed Text file",
    "Directory Scan for",
    "Operator Paged at",
    "Caller Log Viewed",
    "User File Viewed",
    "Sysop CHAT active at",
    "Sysop CHAT ended at",
    "Node CHAT entered at",
    "Node CHAT ended at",
    "Caller Exited to DOS at",
    "Password Failure",
    "Transfer Aborted",
    "Upload aborted",
    "Security Violation",
    "Attempted to log on as:",
    "Refused to register.",
    "Insufficient security for",
    "Rcvd Broadcast Message",
    "Default Protocol set to",
    "View executed on file",
    "Message Killed:",
    "Event ",
    "Modem: ",
};

}  // namespace

// The switch on the first character limits the labels a line is compared with. A case that
// recognises its label returns even when the value is unusable, leaving kUnknown; a case that
// matches nothing breaks out to the tests on the line's ending below. Callers must look at `kind`
// before the other fields, as some may be filled while it is still kUnknown.
void ReadCallerLogDetail(std::string_view text, CallerLogDetail& d) {
  // The same object may be used for line after line, so what the previous one left must go first.
  d = CallerLogDetail{};
  std::string_view rest;
  if (text.empty()) return;
  switch (text[0]) {
    case '=':
      if (After(text, "=>", rest)) {
        d.kind = Kind::kConnect;
        d.text = TrimBlanks(rest);
        std::string_view speed;
        if (After(d.text, "CONNECT ", speed)) {
          size_t digits = 0;
          while (digits < speed.size() && IsDigit(speed[digits])) ++digits;
          // "CONNECT 14400/ARQ" gives 14400. With no digits, or more than nine, the speed stays -1
          // while the connect string is kept.
          if (digits > 0 && digits <= 9) d.number = CallerLogCount(speed.substr(0, digits));
        }
        return;
      }
      break;
    case '(':
      if (After(text, "(D) ", rest)) return Transfer(rest, false, d);
      if (After(text, "(U) ", rest)) return Transfer(rest, true, d);
      break;
    case 'B':
      if (After(text, "Batch Dnld:", rest)) return Batch(rest, false, d);
      if (After(text, "Batch Upld:", rest)) return Batch(rest, true, d);
      if (After(text, "Back from DOS at", rest)) {
        d.kind = Kind::kDoorReturn;
        rest = TrimBlanks(rest);
        // A return without a readable time is still a return; its time stays empty and the door
        // gets no minutes.
        if (IsCallerLogTime(rest)) d.time = rest;
        return;
      }
      break;
    case 'C':
      if (After(text, "Caller Number:", rest)) {
        d.number = CallerLogCount(TrimBlanks(rest));
        if (d.number >= 0) d.kind = Kind::kCallerNumber;
        return;
      }
      if (After(text, "Caller Security:", rest)) {
        d.number = CallerLogCount(TrimBlanks(rest));
        if (d.number >= 0) d.kind = Kind::kCallerSecurity;
        return;
      }
      if (StartsWith(text, "Carrier Lost")) return Ending(Ended::kCarrierLost, d);
      if (After(text, "Comment Left:", rest)) {
        d.kind = Kind::kMessage;
        d.comment = true;
        d.text = TrimBlanks(rest);
        return;
      }
      break;
    case 'K':
      if (StartsWith(text, "Keyboard Time Expired")) return Ending(Ended::kInactivity, d);
      break;
    case 'T':
      if (StartsWith(text, "Time Limit Exceeded")) return Ending(Ended::kTimeLimit, d);
      break;
    case 'A':
      if (StartsWith(text, "Automatic Logoff Completed") ||
          StartsWith(text, "Automatic Disconnect Completed")) {
        return Ending(Ended::kAutomaticLogoff, d);
      }
      break;
    case 'M':
      if (After(text, kMinutesUsedLabel, rest)) {
        d.number = CallerLogCount(TrimBlanks(rest));
        // The upper limit keeps the minutes to nine digits, which fit a 32-bit int.
        if (d.number >= 0 && d.number <= 999'999'999) d.kind = Kind::kMinutes;
        return;
      }
      if (After(text, "Message Left:", rest)) {
        d.kind = Kind::kMessage;
        d.text = TrimBlanks(rest);
        return;
      }
      break;
    case 'O':
      if (After(text, "Opened Door (", rest)) {
        const size_t close = rest.find(')');
        // Without a closing parenthesis, or with nothing before it, there is no door name to keep
        // and the line stays kUnknown.
        if (close == std::string_view::npos || close == 0) return;
        d.kind = Kind::kDoorOpened;
        d.text = rest.substr(0, close);
        std::string_view at;
        // From ") at 12:46" the "at" is removed and the time checked; if either is missing or cut,
        // the door is kept without its time.
        if (After(TrimBlanks(rest.substr(close + 1)), "at", at) &&
            IsCallerLogTime(TrimBlanks(at))) {
          d.time = TrimBlanks(at);
        }
        return;
      }
      break;
    default:
      break;
  }
  // A conference name can begin with any letter, so this is tested after the labels. A line such
  // as "Message Left: ... Joined" has already returned as a message.
  if (text.ends_with(" Joined"sv)) {
    ReadJoinedConference(text.substr(0, text.size() - " Joined"sv.size()), d);
    // ReadJoinedConference leaves the detail untouched when no name remains, and the line then
    // goes on to the tests below.
    if (d.kind != Kind::kUnknown) return;
  }
  if (text.ends_with(" Abandoned"sv)) {
    d.kind = Kind::kNoted;
    return;
  }
  for (std::string_view start : kNotedStarts) {
    // Comparing the first characters avoids most full comparisons; it needs every entry of the
    // table to be non-empty.
    if (start[0] == text[0] && text.starts_with(start)) {
      d.kind = Kind::kNoted;
      return;
    }
  }
  return;
}

// The result views `text`, whose characters must outlive it.
CallerLogDetail ReadCallerLogDetail(std::string_view text) {
  CallerLogDetail d;
  ReadCallerLogDetail(text, d);
  return d;
}

std::string_view EndedKey(Ended ended) {
  switch (ended) {
    case Ended::kNotSaid:
      return "";
    case Ended::kCarrierLost:
      return "carrier_lost";
    case Ended::kInactivity:
      return "inactivity";
    case Ended::kTimeLimit:
      return "time_limit";
    case Ended::kAutomaticLogoff:
      return "automatic_logoff";
  }
  return "";
}

// Since the log is read backwards, a single value such as the connect string is overwritten by the
// earlier line, so the first one in the log stands. Lists grow in reverse until Finish.
void CallActivity::TakeEarlier(const CallerLogDetail& d) {
  switch (d.kind) {
    case Kind::kUnknown:
      ++unknown;
      return;
    case Kind::kNoted:
    case Kind::kMinutes:
      // Known lines that add nothing here; returning keeps them out of the count of unknown ones.
      return;
    case Kind::kConnect:
      connect.assign(d.text);
      connect_speed = d.number;
      return;
    case Kind::kCallerNumber:
      caller_number = d.number;
      return;
    case Kind::kCallerSecurity:
      security = d.number;
      return;
    // Each made in its place, its strings filled there: no copy and move of a whole.
    case Kind::kConference: {
      Conference& c = conferences.emplace_back();
      c.name.assign(d.text);
      c.number = d.number;
      return;
    }
    case Kind::kTransfer: {
      Transfer& t = transfers.emplace_back();
      t.upload = d.upload;
      t.completed = d.completed;
      t.batch = d.batch;
      t.file.assign(d.text);
      t.protocol.assign(d.protocol);
      t.errors = d.errors;
      t.cps = d.cps;
      return;
    }
    case Kind::kBatch:
      batches.push_back({d.upload, d.files, d.bytes, d.cps});
      return;
    case Kind::kDoorOpened: {
      Door& door = doors.emplace_back();
      door.name.assign(d.text);
      door.opened.assign(d.time);
      // Read backwards, a door's return comes before its opening. The exchange clears the flag, so
      // one return serves one door and an earlier door without a return gets none.
      if (std::exchange(has_pending_back_, false)) door.back = pending_back_;
      if (!door.opened.empty() && !door.back.empty()) {
        // Adding a day before the remainder carries a door over midnight: opened 23:50 (1430) and
        // back 00:10 (10) gives 10 - 1430 + 1440 = 20 minutes.
        door.minutes = (MinutesOfDay(door.back) - MinutesOfDay(door.opened) + 1440) % 1440;
      }
      return;
    }
    case Kind::kDoorReturn:
      // The nearest opening before it is its door's.
      pending_back_.assign(d.time);
      has_pending_back_ = true;
      return;
    case Kind::kMessage:
      ++(d.comment ? comments : messages);
      return;
    case Kind::kEnded:
      // The last one said stands: it is the first read.
      if (ended == Ended::kNotSaid) ended = d.ended;
      return;
  }
}

// To be called once, after the call's last detail: a second call would turn the lists round again.
void CallActivity::Finish() {
  std::reverse(conferences.begin(), conferences.end());
  std::reverse(transfers.begin(), transfers.end());
  std::reverse(batches.begin(), batches.end());
  std::reverse(doors.begin(), doors.end());
  // A return whose door was not found in this call must not be given to a door of the next.
  has_pending_back_ = false;
}

void CallActivity::Clear() {
  connect.clear();
  connect_speed = caller_number = security = -1;
  conferences.clear();
  transfers.clear();
  batches.clear();
  doors.clear();
  messages = comments = unknown = 0;
  ended = Ended::kNotSaid;
  // The text of pending_back_ may stay, as it is read only while this flag is set.
  has_pending_back_ = false;
}

bool CallActivity::Empty() const {
  // The numbers are tested against -1 rather than 0, because 0 is a value a line can hold. The
  // connect speed needs no test of its own: TakeEarlier sets it together with the string it was
  // read from.
  return connect.empty() && caller_number < 0 && security < 0 && conferences.empty() &&
         transfers.empty() && batches.empty() && doors.empty() && messages == 0 && comments == 0 &&
         ended == Ended::kNotSaid && unknown == 0;
}

int64_t CallActivity::Downloads() const {
  // Aborted files stay in the list but are not counted, and the batch totals are left out, as they
  // are kept apart from the single files.
  return std::count_if(transfers.begin(), transfers.end(),
                       [](const Transfer& t) { return !t.upload && t.completed; });
}

int64_t CallActivity::Uploads() const {
  return std::count_if(transfers.begin(), transfers.end(),
                       [](const Transfer& t) { return t.upload && t.completed; });
}

}  // namespace nodlog
