#ifndef NODLOG_RECORDS_CALLER_LOG_DETAIL_H_
#define NODLOG_RECORDS_CALLER_LOG_DETAIL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodlog {

// The detail lines PCBoard writes into the caller log between a call's log-on and its end,
// six blanks in (docs/caller-log-format.md has them with their sources), as their texts read
// once trimmed:
//   "=> CONNECT 14400/ARQ/V32/LAPM/V42BIS"                   the modem's connect string
//   "Caller Number: 1,061,432"   "Caller Security: 30"
//   "Support (1) Conference Joined"
//   "(D) SHOWFR11.ZIP  Completed using Z (B)  T/E=1  CPS=1877"   a file sent ((U) received),
//                                                            "Aborted using" when it failed
//   "Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877"            a batch's totals ("Batch Upld")
//   "Opened Door (MAIL) at 12:46"   "Back from DOS at 12:47"
//   "Message Left: ..."   "Comment Left: ..."
//   "Carrier Lost ..."   "Keyboard Time Expired!"   "Time Limit Exceeded."   how a call ended
//   "Minutes Used: 15"
// The record is 62 characters, so a long line may be cut anywhere: a field cut short is
// read as missing, never as another value.
struct CallerLogDetail {
  enum class Kind : uint8_t {
    kUnknown,         // a detail of no known form
    kNoted,           // a known detail that no call keeps (a bulletin read, a chat, a view ...)
    kMinutes,         // `number`: the minutes
    kConnect,         // `text`: the connect string after "=> "; `number`: its speed, -1 for none
    kCallerNumber,    // `number`
    kCallerSecurity,  // `number`
    kConference,      // `text`: the name; `number`: the conference, -1 when not given
    kTransfer,        // `upload`, `completed`, `batch`, `text`: the file, `protocol`, `errors`,
                      // `cps` (-1 when not given)
    kBatch,           // `upload`, `files`, `bytes`, `cps`
    kDoorOpened,      // `text`: the door; `time` "HH:MM" or empty
    kDoorReturn,      // `time`
    kMessage,         // `comment` for "Comment Left"; `text`: what follows the label
    kEnded,           // `ended`
  };
  // How a call ended other than by the caller's goodbye.
  enum class Ended : uint8_t {
    kNotSaid,
    kCarrierLost,      // "Carrier Lost ..."
    kInactivity,       // "Keyboard Time Expired!"
    kTimeLimit,        // "Time Limit Exceeded."
    kAutomaticLogoff,  // "Automatic Logoff Completed ...", "Automatic Disconnect Completed!"
  };
  Kind kind = Kind::kUnknown;
  // Views of the text read.
  std::string_view text, protocol, time;
  int64_t number = -1;
  bool upload = false;     // kTransfer, kBatch: received from the caller
  bool completed = false;  // kTransfer: "Completed using"
  bool batch = false;      // kTransfer: "(B)", one of a batch
  bool comment = false;    // kMessage
  int64_t errors = -1, cps = -1, files = -1, bytes = -1;
  Ended ended = Ended::kNotSaid;
};

// A count as PCBoard writes it: digits, thousands parted by "," ("1,061,432"), at most 15
// digits; -1 for anything else. Inline: most detail lines hold one or more.
inline int64_t CallerLogCount(std::string_view t) {
  const auto digit = [](char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; };
  if (t.empty() || digit(t.front()) > 9 || digit(t.back()) > 9) return -1;
  // Unsigned, so that a longer run of digits wraps rather than overflows before it is refused.
  uint64_t value = 0;
  int digits = 0;
  for (char c : t) {
    const unsigned d = digit(c);
    if (d < 10) {
      value = value * 10 + d;
      ++digits;
    } else if (c != ',') {
      return -1;
    }
  }
  return digits > 15 ? -1 : static_cast<int64_t>(value);
}

// "HH:MM", a time of day.
inline bool IsCallerLogTime(std::string_view t) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return t.size() == 5 && digit(t[0]) && digit(t[1]) && t[2] == ':' && digit(t[3]) && digit(t[4]) &&
         (t[0] - '0') * 10 + (t[1] - '0') < 24 && t[3] < '6';
}

// What the trimmed text of an indented caller-log line is.
CallerLogDetail ReadCallerLogDetail(std::string_view text);
// The same into `detail`, all of whose fields it sets (no copy of the whole, for a reader of
// millions of lines).
void ReadCallerLogDetail(std::string_view text, CallerLogDetail& detail);

// The text of a conference line before its " Joined" ("Support (1) Conference", "Main Board
// (0)", "Support"), into `detail` as a kConference; `detail` is left as it was when no name
// is left.
void ReadJoinedConference(std::string_view name, CallerLogDetail& detail);

// The name of a way of ending for the sysop's files: "carrier_lost", "inactivity",
// "time_limit", "automatic_logoff"; empty for kNotSaid.
std::string_view EndedKey(CallerLogDetail::Ended ended);

// What one call did, gathered from its detail lines. Its strings are copies.
struct CallActivity {
  struct Conference {
    std::string name;
    int64_t number = -1;
  };
  struct Transfer {
    bool upload = false;
    bool completed = false;
    bool batch = false;
    std::string file, protocol;
    int64_t errors = -1, cps = -1;
  };
  struct Batch {
    bool upload = false;
    int64_t files = -1, bytes = -1, cps = -1;
  };
  struct Door {
    std::string name;
    std::string opened, back;  // "HH:MM", empty when the log has none
    // From its opening to the return; -1 when either time is missing.
    int minutes = -1;
  };
  std::string connect;  // the connect string; empty without one
  int64_t connect_speed = -1;
  int64_t caller_number = -1;
  int64_t security = -1;
  std::vector<Conference> conferences;  // in the order joined
  std::vector<Transfer> transfers;      // in the order made
  std::vector<Batch> batches;
  std::vector<Door> doors;
  int64_t messages = 0;  // "Message Left"
  int64_t comments = 0;  // "Comment Left"
  // The last way of ending a detail line says; a reader may set it from the call's end line.
  CallerLogDetail::Ended ended = CallerLogDetail::Ended::kNotSaid;
  int64_t unknown = 0;  // detail lines of no known form

  // Takes a detail that stands before every detail taken so far (the log is read from its
  // end); Finish() puts them in the log's order.
  void TakeEarlier(const CallerLogDetail& detail);
  void Finish();
  // Empties it, keeping the room of its vectors.
  void Clear();
  bool Empty() const;
  int64_t Downloads() const;  // files sent whole
  int64_t Uploads() const;    // files received whole

 private:
  std::string pending_back_;  // a return read before its door
  bool has_pending_back_ = false;
};

}  // namespace nodlog

#endif  // NODLOG_RECORDS_CALLER_LOG_DETAIL_H_
