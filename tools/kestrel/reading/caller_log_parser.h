#ifndef NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_PARSER_H_
#define NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_PARSER_H_

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrel/reading/byte_masks.h"
#include "records/caller_log_detail.h"

namespace nodlog::kestrel {

// PCBoard's caller log read as calls. The log is text, one line a record (PCBoard writes 62
// characters and CR LF, 64 bytes; a lone LF also ends a line). A call is the lines from its
// log-on to the next log-on:
//   "03-06-94 (14:35) JOHN DOE (14400) (G) SPRINGFIELD, IL"  the log-on: date, time on, name,
//                                                            speed, a mode letter, city
//   "03-06-94 (14:35) (3) JOHN DOE (14400E) (G) SPRINGFIELD, IL"  the same with the node
//                                                            field that newer PCBoards write
//                                                            after the time, and a speed
//                                                            with a suffix (E: an
//                                                            error-corrected connection)
//   "      Minutes Used: 15"                                 an indented detail; this one
//                                                            gives the minutes, the others
//                                                            what the call did
//                                                            (records/caller_log_detail.h)
//   "03-06-94 (14:50) JOHN DOE Off Normally"                 the end: time off, and how
//                                                            (a node field before the name
//                                                            is passed over)
//   "**************************************************************"  a rule after the end
// A detail of no known form is counted with its call (CallActivity::unknown) and by the
// parser, which keeps the first few. A line that is none of these (or an end or minutes
// outside a call) is not understood: it is skipped and counted.
// A year of two digits is 19YY from 80 to 99, else 20YY.

struct CallDate {
  int year = 0;
  int month = 0;
  int day = 0;
  auto operator<=>(const CallDate&) const = default;
};

// "MM-DD-YYYY" or "MM-DD-YY" (or "YYYY-MM-DD"), a real day; nullopt otherwise.
std::optional<CallDate> ParseCallDate(std::string_view text);
// The day after `date` (a real day).
CallDate NextDay(CallDate date);
std::string DateText(const CallDate& date);  // "MM-DD-YYYY"
std::string IsoDate(const CallDate& date);   // "YYYY-MM-DD"

struct Call {
  enum class End {
    kNormal,  // "Off Normally"
    kOther,   // an end line saying something else ("Carrier Lost")
    kOnLine,  // the log's newest call, not ended yet
    kNone,    // not ended in the log, though later calls follow it (or a rule closes it)
  };
  int node = 0;  // the log-on's node field; without one, the node whose log it is
  CallDate date;
  std::string time_on;   // "HH:MM"
  std::string time_off;  // "HH:MM" of the end line; empty without one
  int minutes = -1;      // "Minutes Used"; -1 when the log gives none
  // Code page 437 bytes as the log holds them, trimmed. The log's lines are cut at 62
  // characters, so a long name leaves little of the city.
  std::string name;
  std::string city;
  std::string speed;         // the digits of the log-on's speed (all of it when not digits)
  std::string speed_suffix;  // what follows the digits ("E"); mostly empty
  End end = End::kNone;
  std::string end_text;   // what the end line says after the name
  CallActivity activity;  // what its detail lines say

  // Orders calls by date and time on.
  int64_t When() const;
  // The speed as the log writes it: "14400E".
  std::string SpeedShown() const { return speed + speed_suffix; }
};

// Takes each call as it is read; false when no more are wanted.
using CallTaker = std::function<bool(const Call&)>;

// One line of a caller log as the parser understands it. The views are of the line.
struct CallerLogLine {
  enum class Kind {
    kNothing,        // blank
    kDetail,         // an indented detail other than the minutes: `detail`, `detail_text`
    kRule,           // a rule: the call before it has ended
    kMinutes,        // "Minutes Used": `minutes`
    kLogOn,          // `date`, `time`, `node` (0 without the field), `name`, `speed`,
                     // `speed_suffix`, `city`
    kEnd,            // `date`, `time`, and `said` after the time (a node field passed over)
    kNotUnderstood,  // skipped and counted
  };
  Kind kind = Kind::kNothing;
  CallDate date;
  int minutes = -1;
  int node = 0;
  std::string_view time;  // "HH:MM"
  std::string_view name, speed, speed_suffix, city, said;
  CallerLogDetail detail;
  std::string_view detail_text;  // trimmed
};
// What `line` is, into `read`: its kind and the fields of that kind (the others are left as
// they were). `line` is one line of the log without its LF (a CR before the LF is its end
// too).
void ReadCallerLogLine(std::string_view line, CallerLogLine& read);
// The rest of a dated line after its time, trimmed, into `line`: a log-on (with or without
// the node field) or else an end. The date and time of `line` are left as they are.
void ReadLogOnOrEnd(std::string_view rest, CallerLogLine& line);
// The trimmed text of an indented line other than the minutes, into `read` as a kDetail.
void ReadDetail(std::string_view text, CallerLogLine& read);
// Reads a line as ReadCallerLogLine does, or faster where the line allows it: the same
// answer for every line.
using CallerLogLineReader = void (*)(std::string_view line, CallerLogLine& read);

class CallerLogParser;
// Reads the whole records of PCBoard's (62 characters, CR LF) that end `bytes` (which stops
// just before the LF of the last), latest first, each into `parser` (CallerLogParser::Take)
// as the parser's reader would read it; stops at a line that is no such record, and gives
// the offset of the LF that ends that line (`bytes.size()` when the last is none).
using CallerLogRecordsReader = size_t (*)(std::string_view bytes, CallerLogParser& parser);

// The 64 bytes at `p` are a record's: LF at the first only, the end of the line before.
inline bool IsRecordAfterLf(const char* p) {
  return ((ByteMask16(p, '\n') ^ 1) | ByteMask16(p + 16, '\n') | ByteMask16(p + 32, '\n') |
          ByteMask16(p + 48, '\n')) == 0;
}

// A set of the kinds of detail lines, bit k for CallerLogDetail::Kind k: those a reader of
// log-ons reads.
using DetailKinds = uint32_t;
constexpr DetailKinds DetailKind(CallerLogDetail::Kind kind) {
  return DetailKinds{1} << static_cast<unsigned>(kind);
}
inline constexpr DetailKinds kEveryDetail = ~DetailKinds{0};

// Takes the log-on line of each call, with the call's minutes (-1 when the log gives none),
// how it ended and what it did, in place of a Call, for a reader that needs no more of it;
// false when no more are wanted.
using LogOnTaker = std::function<bool(const CallerLogLine& log_on, int minutes, Call::End end,
                                      const CallActivity& activity)>;

// Reads a caller log backwards, in pieces of any size, from its end towards its start.
// Pure: it is given bytes and gives calls. Lines are read where they stand in the pieces
// given (only a line across two pieces is copied), so a whole log goes by at about the speed
// its bytes are read.
class CallerLogParser {
 public:
  // Longer lines are no caller-log lines: each is skipped as one.
  static constexpr size_t kLongestLine = 1024;

  // Without `take`, calls wait for TakeCalls(). With it, each call goes to `take` as soon as
  // its log-on is read (the Call is the parser's own, valid during the call only), until
  // `take` returns false: from then on no call is handed on and no later piece is read,
  // though the lines of the piece at hand are still counted.
  explicit CallerLogParser(int node, CallTaker take = nullptr)
      : node_(node), take_(std::move(take)) {}
  // Each log-on goes to `take` as it is read, no Call made for it (the lines are read by
  // `read`); as above otherwise.
  // `records`, when given, reads the runs of PCBoard's records where they stand, as `read`
  // would read each of them. Only the details of the kinds `wanted` go into a call's
  // activity, and a detail of no known form is counted (UnknownDetails) only when kUnknown
  // is wanted; a records reader may pass over a detail whose label says it is of none of
  // them.
  CallerLogParser(LogOnTaker take, CallerLogLineReader read,
                  CallerLogRecordsReader records = nullptr, DetailKinds wanted = kEveryDetail)
      : node_(0), take_log_on_(std::move(take)), read_(read), records_(records), wanted_(wanted) {}

  // Takes the bytes that stand just before everything taken so far; the first piece is the
  // log's end. Bytes after the log's last line end are a line still being written and are
  // not read.
  void AddEarlier(std::string_view bytes);
  // The log's start has been reached: its first line is read, and what stands before the
  // first log-on (other than rules) is counted as skipped.
  void AtStart();

  // Takes a line read (as the reader reads it) that stands just before everything taken so
  // far: for a records reader, within the bytes given to AddEarlier.
  void Take(const CallerLogLine& read) {
    using Kind = CallerLogLine::Kind;
    // The commonest lines, a call's details and the rule after it, here; the rest apart.
    if (read.kind == Kind::kDetail) {
      if (!Wants(read.detail.kind)) return;
      if (read.detail.kind == CallerLogDetail::Kind::kUnknown) KeepUnknown(read.detail_text);
      tail_.activity.TakeEarlier(read.detail);
      tail_.used = true;
    } else if (read.kind == Kind::kRule) {
      // A rule ends the call before it; what stands after it belongs to no call.
      if (tail_.used) Orphans();
      tail_.closed = true;
    } else {
      TakeOther(read);
    }
  }

  // The calls whose log-on has been read since the last take, newest first.
  std::vector<Call> TakeCalls();
  // Lines not understood, of those read so far.
  int64_t Skipped() const { return skipped_; }
  // Detail lines of no known form, of those read so far, within calls or not.
  int64_t UnknownDetails() const { return unknown_details_; }
  // The earliest of them in the log (trimmed, at most kUnknownKept), in the log's order.
  static constexpr size_t kUnknownKept = 5;
  std::vector<std::string> FirstUnknownDetails() const;
  // `take` has returned false.
  bool Done() const { return done_; }
  // Details of `kind` are read into the calls.
  bool Wants(CallerLogDetail::Kind kind) const { return (wanted_ & DetailKind(kind)) != 0; }

 private:
  // What has been read after the earliest log-on so far, waiting for its call.
  struct Tail {
    bool has_end = false;
    std::string time_off;
    std::string end_rest;  // the end line after its time
    int minutes = -1;
    bool closed = false;  // a rule follows the call: it has ended
    CallActivity activity;
    // A detail, the minutes or an end has been taken since it was last emptied.
    bool used = false;
    // Empties it, keeping the strings' room for the next call.
    void Clear();
  };
  void Line(std::string_view line);
  // Take() of the lines other than details and rules.
  void TakeOther(const CallerLogLine& read);
  // Counts a detail of no known form and keeps its text among the latest.
  void KeepUnknown(std::string_view text);
  void LogOn(const CallerLogLine& line);
  // Counts the end and minutes lines of the tail as skipped (no call claims them) and
  // empties it.
  void Orphans();

  int node_;
  CallTaker take_;
  LogOnTaker take_log_on_;
  CallerLogLineReader read_ = ReadCallerLogLine;
  CallerLogRecordsReader records_ = nullptr;
  DetailKinds wanted_ = kEveryDetail;
  bool done_ = false;
  bool newest_ = true;        // no call has been read yet
  bool in_last_line_ = true;  // still in the bytes after the log's last line end
  bool overlong_ = false;     // `carry_` was the end of a line too long to be one
  std::string carry_;         // the end of a line whose start has not been read yet
  Tail tail_;
  CallerLogLine line_;  // the line at hand
  Call call_;           // the call being handed on, its strings' room kept from call to call
  std::vector<Call> calls_;
  int64_t skipped_ = 0;
  int64_t unknown_details_ = 0;
  std::vector<std::string> unknown_kept_;  // a ring of the latest read (FirstUnknownDetails)
};

// The whole log at once: its calls newest first and the count of lines not understood.
struct ParsedCallerLog {
  std::vector<Call> calls;
  int64_t skipped = 0;
  int64_t unknown_details = 0;
};
ParsedCallerLog ParseCallerLog(std::string_view bytes, int node);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_CALLER_LOG_PARSER_H_
