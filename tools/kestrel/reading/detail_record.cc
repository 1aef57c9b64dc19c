#include "kestrel/reading/detail_record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "kestrel/reading/byte_masks.h"
#include "records/caller_log.h"

namespace nodlog::kestrel {
namespace {

using Kind = CallerLogDetail::Kind;
using Ended = CallerLogDetail::Ended;

constexpr size_t kText = caller_log::kDetailIndent;

// A detail record's text, its blanks known, with the views and searches the detail forms
// need, as offsets in the record.
class Text {
 public:
  Text(const char* p, size_t end, uint64_t blanks) : p_(p), end_(end), blanks_(blanks) {}
  size_t End() const { return end_; }
  // The first byte at `at` or after that is not a blank; End() when there is none.
  size_t NonBlank(size_t at) const {
    // Bits 62 and 63 of ~blanks are set: it is never 0 from `at` on (at <= 62).
    return std::min(static_cast<size_t>(std::countr_zero(~blanks_ & (~uint64_t{0} << at))), end_);
  }
  // The first blank at `at` or after; End() when there is none before it.
  size_t Blank(size_t at) const {
    return std::min(static_cast<size_t>(std::countr_zero(blanks_ & (~uint64_t{0} << at))), end_);
  }
  // The end of the bytes from `from` to `to` with the blanks at their end taken off; `from`
  // when all are blanks (to < 64).
  size_t TrimmedEnd(size_t from, size_t to) const {
    const uint64_t other = ~blanks_ & ((uint64_t{1} << to) - 1) & (~uint64_t{0} << from);
    return other == 0 ? from : static_cast<size_t>(64 - std::countl_zero(other));
  }
  char operator[](size_t at) const { return p_[at]; }
  std::string_view View(size_t from, size_t to) const { return {p_ + from, to - from}; }
  std::string_view From(size_t from) const { return View(from, end_); }
  // The text from `at` starts with `label`.
  template <size_t N>
  bool Has(size_t at, const char (&label)[N]) const {
    return at + N - 1 <= end_ && std::memcmp(p_ + at, label, N - 1) == 0;
  }
  // The blank-parted word at the first non-blank from `at`; `at` goes to its end.
  std::string_view NextWord(size_t& at) const {
    const size_t first = NonBlank(at);
    at = Blank(first);
    return View(first, at);
  }

 private:
  const char* p_;
  size_t end_;
  uint64_t blanks_;
};

void Connect(const Text& t, CallerLogDetail& d) {
  d.kind = Kind::kConnect;
  const size_t at = t.NonBlank(kText + 2);
  d.text = t.From(at);
  if (!t.Has(at, "CONNECT ")) return;
  const std::string_view speed = t.From(at + 8);
  size_t digits = 0;
  while (digits < speed.size() && digits < 10 && speed[digits] >= '0' && speed[digits] <= '9') {
    ++digits;
  }
  if (digits > 0 && digits <= 9) d.number = CallerLogCount(speed.substr(0, digits));
}

// "Caller Number: 1,061,432", its count from `at`.
void Number(const Text& t, size_t at, Kind kind, CallerLogDetail& d) {
  d.number = CallerLogCount(t.From(t.NonBlank(at)));
  if (d.number >= 0) d.kind = kind;
}

// "(D) SHOWFR11.ZIP  Completed using Z (B)  T/E=1  CPS=1877", the file from `at`.
bool Transfer(const Text& t, size_t at, bool upload, CallerLogDetail& d) {
  const std::string_view file = t.NextWord(at);
  if (file.empty()) return false;
  at = t.NonBlank(at);
  if (t.Has(at, "Completed using")) {
    d.completed = true;
    at += 15;
  } else if (t.Has(at, "Aborted using")) {
    at += 13;
  } else {
    return false;
  }
  d.kind = Kind::kTransfer;
  d.text = file;
  d.upload = upload;
  d.protocol = t.NextWord(at);
  for (std::string_view word = t.NextWord(at); !word.empty(); word = t.NextWord(at)) {
    if (word == "(B)") {
      d.batch = true;
    } else if (word.starts_with("T/E=")) {
      d.errors = CallerLogCount(word.substr(4));
    } else if (word.starts_with("CPS=")) {
      d.cps = CallerLogCount(word.substr(4));
    }
  }
  return true;
}

// "Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877", the files from `at`.
void Batch(const Text& t, size_t at, bool upload, CallerLogDetail& d) {
  d.kind = Kind::kBatch;
  d.upload = upload;
  d.files = CallerLogCount(t.NextWord(at));
  at = t.NonBlank(at);
  if (!t.Has(at, "Bytes:")) return;
  at += 6;
  d.bytes = CallerLogCount(t.NextWord(at));
  at = t.NonBlank(at);
  if (!t.Has(at, "Avg. CPS:")) return;
  at += 9;
  d.cps = CallerLogCount(t.NextWord(at));
}

// "Opened Door (MAIL) at 12:46", the door's name from `at`.
bool Door(const Text& t, size_t at, CallerLogDetail& d) {
  const std::string_view rest = t.From(at);
  const size_t close = rest.find(')');
  if (close == std::string_view::npos || close == 0) return false;
  d.kind = Kind::kDoorOpened;
  d.text = rest.substr(0, close);
  at = t.NonBlank(at + close + 1);
  if (t.Has(at, "at")) {
    const std::string_view time = t.From(t.NonBlank(at + 2));
    if (IsCallerLogTime(time)) d.time = time;
  }
  return true;
}

void DoorReturn(const Text& t, size_t at, CallerLogDetail& d) {
  d.kind = Kind::kDoorReturn;
  const std::string_view time = t.From(t.NonBlank(at));
  if (IsCallerLogTime(time)) d.time = time;
}

void Message(const Text& t, size_t at, bool comment, CallerLogDetail& d) {
  d.kind = Kind::kMessage;
  d.comment = comment;
  d.text = t.From(t.NonBlank(at));
}

// "Support (1) Conference Joined", read in place as ReadJoinedConference reads it: false,
// `d` untouched, for any other text or one it reads otherwise (a name that is only a number).
bool JoinedConference(const Text& t, CallerLogDetail& d) {
  constexpr std::string_view kJoined = " Conference Joined";
  if (t.End() < kText + kJoined.size() + 1) return false;
  const size_t joined = t.End() - kJoined.size();
  if (std::memcmp(t.View(joined, t.End()).data(), kJoined.data(), kJoined.size()) != 0) {
    return false;
  }
  // The text starts with a byte that is no blank: the name is not empty.
  size_t name_end = t.TrimmedEnd(kText, joined);
  int64_t number = -1;
  if (t[name_end - 1] == ')') {
    // The last "(" of the name, at its start or after a blank, and a count up to the ")".
    size_t open = name_end - 1;
    while (open > kText && t[open - 1] != '(') --open;
    if (open > kText) {
      --open;
      if (open == kText || t[open - 1] == ' ') {
        number = CallerLogCount(t.View(open + 1, name_end - 1));
        if (number >= 0) {
          if (open == kText) return false;
          name_end = t.TrimmedEnd(kText, open);
        }
      }
    }
  }
  d.kind = Kind::kConference;
  d.text = t.View(kText, name_end);
  d.number = number;
  return true;
}

// A text that starts with no label of ReadCallerLogDetail's: a conference joined, or a form
// read there.
bool Unlabelled(const Text& t, CallerLogDetail& d) {
  if (JoinedConference(t, d)) return true;
  const std::string_view text = t.From(kText);
  constexpr std::string_view kJoined = " Joined";
  if (!text.ends_with(kJoined)) return false;
  ReadJoinedConference(text.substr(0, text.size() - kJoined.size()), d);
  return d.kind != Kind::kUnknown;
}

}  // namespace

bool ReadDetailRecord(const char* p, size_t end, uint64_t blanks, CallerLogDetail& d) {
  d = CallerLogDetail{};
  const Text t(p, end, blanks);
  uint64_t word;
  std::memcpy(&word, p + kText, sizeof word);
  // By the first byte, as ReadCallerLogDetail goes; the labels of one byte are compared in
  // its order. A text that starts with that byte and none of its labels is unlabelled.
  switch (p[kText]) {
    case '=':
      if (t.Has(kText, "=>")) {
        Connect(t, d);
        return true;
      }
      break;
    case '(':
      if (t.Has(kText, "(D) ")) return Transfer(t, kText + 4, false, d);
      if (t.Has(kText, "(U) ")) return Transfer(t, kText + 4, true, d);
      break;
    case 'B':
      if (word == Word("Batch Dn") && t.Has(kText, "Batch Dnld:")) {
        Batch(t, kText + 11, false, d);
        return true;
      }
      if (word == Word("Batch Up") && t.Has(kText, "Batch Upld:")) {
        Batch(t, kText + 11, true, d);
        return true;
      }
      if (word == Word("Back fro") && t.Has(kText, "Back from DOS at")) {
        DoorReturn(t, kText + 16, d);
        return true;
      }
      break;
    case 'C':
      if (word == Word("Caller N") && t.Has(kText, "Caller Number:")) {
        Number(t, kText + 14, Kind::kCallerNumber, d);
        return true;
      }
      if (word == Word("Caller S") && t.Has(kText, "Caller Security:")) {
        Number(t, kText + 16, Kind::kCallerSecurity, d);
        return true;
      }
      if (word == Word("Carrier ") && t.Has(kText, "Carrier Lost")) {
        d.kind = Kind::kEnded;
        d.ended = Ended::kCarrierLost;
        return true;
      }
      if (word == Word("Comment ") && t.Has(kText, "Comment Left:")) {
        Message(t, kText + 13, true, d);
        return true;
      }
      break;
    case 'M':
      // The minutes, and a text that starts as they do, are ReadCallerLogDetail's.
      if (word == Word("Minutes ")) return false;
      if (word == Word("Message ") && t.Has(kText, "Message Left:")) {
        Message(t, kText + 13, false, d);
        return true;
      }
      break;
    case 'O':
      if (t.Has(kText, "Opened Door (")) return Door(t, kText + 13, d);
      break;
    case 'K':
    case 'T':
    case 'A':
      // The rarer endings.
      return false;
    default:
      break;
  }
  return Unlabelled(t, d);
}

}  // namespace nodlog::kestrel
