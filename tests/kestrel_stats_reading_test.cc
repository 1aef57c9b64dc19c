// kestrel stats reads PCBoard's fixed records at their places: line by line, call by call and
// as the built program counts them, it must give what the general caller-log reading gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "counting_channel.h"
#include "kestrel/reading/caller_log_parser.h"
#include "kestrel/reading/caller_log_reader.h"
#include "kestrel/reading/caller_log_record.h"
#include "process.h"
#include "who_board_fixture.h"

namespace nodlog::kestrel {
namespace {

using board::CallerLogRecord;
using board::CallerLogRule;
using testing::CountingChannel;
using ::testing::HasSubstr;

// All that a reading of one line says, as one line of text.
std::string Shown(std::string_view line, CallerLogLineReader read) {
  CallerLogLine l;
  read(line, l);
  using Kind = CallerLogLine::Kind;
  switch (l.kind) {
    case Kind::kNothing:
      return "nothing";
    case Kind::kDetail: {
      const CallerLogDetail& d = l.detail;
      return "detail " + std::to_string(static_cast<int>(d.kind)) + " [" +
             std::string(l.detail_text) + "] [" + std::string(d.text) + "] [" +
             std::string(d.protocol) + "] [" + std::string(d.time) + "] " +
             std::to_string(d.number) + " " + std::to_string(d.upload) +
             std::to_string(d.completed) + std::to_string(d.batch) + std::to_string(d.comment) +
             " " + std::to_string(d.errors) + " " + std::to_string(d.cps) + " " +
             std::to_string(d.files) + " " + std::to_string(d.bytes) + " " +
             std::to_string(static_cast<int>(d.ended));
    }
    case Kind::kRule:
      return "rule";
    case Kind::kNotUnderstood:
      return "not understood";
    case Kind::kMinutes:
      return "minutes " + std::to_string(l.minutes);
    case Kind::kLogOn:
      return "log-on " + IsoDate(l.date) + " " + std::string(l.time) + " n" +
             std::to_string(l.node) + " [" + std::string(l.name) + "] [" + std::string(l.speed) +
             "] [" + std::string(l.speed_suffix) + "] [" + std::string(l.city) + "]";
    case Kind::kEnd:
      return "end " + IsoDate(l.date) + " " + std::string(l.time) + " [" + std::string(l.said) +
             "]";
  }
  return "?";
}

// Lines of every kind, PCBoard's own and near misses, each read at its fixed places and by
// the general reading: the same answer, field by field.
TEST(CallerLogRecord, ReadsEveryLineAsTheGeneralReading) {
  const std::string texts[] = {
      std::string(62, '*'),
      "****",
      "      ******",
      "",
      "      Opened Conf: Main Board",
      // The detail lines of PCBoard's own sample call, then cut and spoilt ones.
      "      => CONNECT 14400/ARQ/V32/LAPM/V42BIS",
      "      Caller Number: 1,061,432",
      "      Caller Security: 30",
      "      Support (1) Conference Joined",
      "      (D) SHOWFR11.ZIP  Completed using Z (B)  T/E=1  CPS=1877",
      "      Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877",
      "      Opened Door (MAIL) at 12:46",
      "      Back from DOS at 12:47",
      "      (U) NEWFILE.ZIP  Aborted using Y  T/E=12  CPS=2",
      "      (D) AVERYLONGFILENAME.ZIP  Completed using Z (B)  T/E=1  CPS=18770",
      "      Batch Upld: 2  Bytes: 1234567  Avg. CPS: 3300 (3400)",
      "      Batch Dnld: 1  Bytes: 7652",
      "      Caller Number: 1,06x",
      "      Caller Security:",
      "      (D) SHOWFR11.ZIP",
      "      Opened Door (MAIL",
      "      Back from DOS at 12:4",
      "      Carrier Lost ...",
      "      Keyboard Time Expired!",
      "      Time Limit Exceeded.",
      "      Message Left: #1234",
      "      Comment Left:",
      "      (1) Joined",
      "      Joined",
      "      Bulletin Read: 3",
      "      Something new in 15.4",
      "      Minutes Used: 15",
      "      Minutes Used:   7",
      "      Minutes Used: 123456789",
      "      Minutes Used: 1234567890",
      "      Minutes Used: 15 min",
      "      Minutes Used:",
      "      Minutes Used: \t15",
      "   Minutes Used: 4",
      "\tMinutes Used: 3",
      "      Minutes Usedx: 3",
      "      M",
      "       Opened Conf: indented by seven",
      std::string("      \0x", 8),
      "03-06-94 (14:35) JOHN DOE (14400) (G) SPRINGFIELD, IL",
      "09-06-93 (12:32) (3) RAY COOK (14400E) (G) JACKSON, TN",
      "09-06-93 (12:32) (12) RAY COOK (2400) (G) JACKSON, TN",
      "09-06-93 (12:32) (999) RAY COOK (2400) (G) JACKSON, TN",
      "09-06-93 (12:32) (1234) RAY COOK (2400) (G) JACKSON, TN",
      "09-06-93 (12:32) (0) RAY COOK (2400) (G) JACKSON, TN",
      "09-06-93 (12:32) (3)  RAY COOK (2400) (G) JACKSON, TN",
      "09-06-93 (12:32) (3)RAY COOK (2400) (G) JACKSON, TN",
      "09-06-93 (12:32) (3) (2400) (G) JACKSON, TN",
      "03-06-94 (14:35) JOHN  DOE (2400) (G) X",
      "03-06-94 (14:35) JOHN DOE  (2400) (G) X",
      "03-06-94 (14:35) JOHN (JR) DOE (2400) (G) X",
      "03-06-94 (14:35) JOHN(JR) DOE (2400) (G) X",
      "03-06-94 (14:35) JOHN DOE (14400 E) (G) X",
      "03-06-94 (14:35) JOHN DOE ( 2400) (G) X",
      "03-06-94 (14:35) JOHN DOE (ABC) (G) X",
      "03-06-94 (14:35) JOHN DOE () (G) X",
      "03-06-94 (14:35) JOHN DOE (2400) (G)",
      "03-06-94 (14:35) JOHN DOE (2400) (G)X",
      "03-06-94 (14:35) JOHN DOE (2400) (G)  X",
      "03-06-94 (14:35) JOHN DOE (2400) (GOLD) X",
      "03-06-94 (14:35) JOHN DOE (2400) () X",
      "03-06-94 (14:35) JOHN DOE (2400)(G) X",
      "03-06-94 (14:35) JOHN DOE (2400) (G) X\t",
      "03-06-94 (14:35) JOHN DOE (2400",
      "03-06-94 (14:35) A (2400) (G) X",
      "03-06-94 (14:50) JOHN DOE Off Normally",
      "09-06-93 (12:40) (3) RAY COOK Off Normally",
      "03-06-94 (14:50) JOHN DOE Carrier Lost (3)",
      "03-06-94 (14:50) (3)",
      "03-06-94 (14:50)",
      "03-06-94 (14:50) \tX",
      "03-06-1994 (14:35) JOHN DOE (2400) (G) X",
      "03-06-94  (14:35) JOHN DOE (2400) (G) X",
      "03-06-94 (14:35)JOHN DOE (2400) (G) X",
      "13-06-94 (14:35) JOHN DOE (2400) (G) X",
      "02-29-94 (14:35) JOHN DOE (2400) (G) X",
      "02-29-96 (14:35) JOHN DOE (2400) (G) X",
      "03-06-94 (24:00) JOHN DOE (2400) (G) X",
      "03-06-94 (14:60) JOHN DOE (2400) (G) X",
      "3-06-94 (14:35) JOHN DOE (2400) (G) X",
      "random text",
      "\x1A\x1A",
  };
  for (const std::string& text : texts) {
    const std::string record = CallerLogRecord(text);
    // As the parser hands a line on: without its LF, and also without its CR.
    for (std::string_view line : {std::string_view(record).substr(0, 63),
                                  std::string_view(record).substr(0, 62), std::string_view(text)}) {
      EXPECT_EQ(Shown(line, ReadCallerLogRecord), Shown(line, ReadCallerLogLine))
          << "[" << line << "]";
    }
  }
}

// A log with every kind of line: both log-on forms, minutes, log-offs, a call without its
// end, odd lines, a record without CR (so that later lines run across the 64 KiB pieces), an
// overlong line, and a call on a day of its own far back.
std::string EveryKindOfLine() {
  std::string log = CallerLogRule() + CallerLogRecord("      Minutes Used: 9") +  // before any call
                    CallerLogRecord("02-01-94 (08:00) OLD TIMER (1200) (G) BOSTON, MA") +
                    CallerLogRecord("      Minutes Used: 3") +
                    CallerLogRecord("02-01-94 (08:03) OLD TIMER Off Normally") + CallerLogRule();
  const char* names[] = {"JOHN DOE", "RAY COOK", "Jane Roe", "JANE ROE", "SYSOP", "BOB (JR) SMITH"};
  for (int i = 0; log.size() < size_t{300} * 1024; ++i) {
    const std::string date =
        "03-" + std::string(i / 400 < 9 ? "0" : "") + std::to_string(1 + i / 400) + "-94";
    const std::string time = std::string(i % 24 < 10 ? "0" : "") + std::to_string(i % 24) + ":" +
                             std::to_string(10 + i % 50);
    const std::string name = names[i % 6];
    const std::string node = i % 2 == 0 ? "" : "(" + std::to_string(1 + i % 4) + ") ";
    log += CallerLogRecord(date + " (" + time + ") " + node + name +
                           (i % 3 == 0 ? " (14400E)" : " (2400)") + " (G) JACKSON, TN");
    log += CallerLogRecord("      Opened Conf: Main Board");
    if (i % 7 != 0) log += CallerLogRecord("      Minutes Used: " + std::to_string(i % 40));
    if (i % 11 == 0) log += CallerLogRecord("      Minutes Used: 5");  // one too many
    if (i % 13 != 0) {
      log += CallerLogRecord(date + " (" + time + ") " + node + name +
                             (i % 5 == 0 ? " Carrier Lost" : " Off Normally"));
    }
    if (i % 17 == 0) log += CallerLogRecord("garbage " + std::to_string(i));
    if (i % 19 == 0) log += "03-09-94 (10:00) NO CR (2400) (G) ANYWHERE\n";
    if (i == 700) log += std::string(2000, 'x') + "\r\n";
    log += CallerLogRule();
  }
  return log + CallerLogRecord("03-09-94 (23:00) (2) STILL ON (2400) (G) HERE");
}

constexpr size_t kPiece = size_t{64} * 1024;

// The calls a reading gives, newest first, as "date time node name minutes".
struct Read {
  std::vector<std::string> calls;
  int64_t skipped = 0;
  bool operator==(const Read&) const = default;
};
std::string CallText(const CallDate& date, std::string_view time, int node, std::string_view name,
                     int minutes) {
  return IsoDate(date) + " " + std::string(time) + " n" + std::to_string(node) + " " +
         std::string(name) + " " + std::to_string(minutes);
}

// Both readings of `log` (node 1's), each taking calls on or after `since`.
Read General(const std::string& log, CallDate since) {
  CountingChannel channel(log);
  Read read;
  read.skipped = ReadCallsNewestFirst(channel, 1, [&](const Call& c) {
                   if (c.date < since) return false;
                   read.calls.push_back(CallText(c.date, c.time_on, c.node, c.name, c.minutes));
                   return true;
                 }).skipped;
  return read;
}
Read Fixed(const std::string& log, CallDate since) {
  CountingChannel channel(log);
  Read read;
  read.skipped = ReadLogOnsNewestFirst(
                     channel,
                     [&](const CallerLogLine& l, int minutes, Call::End, const CallActivity&) {
                       if (l.date < since) return false;
                       read.calls.push_back(
                           CallText(l.date, l.time, l.node > 0 ? l.node : 1, l.name, minutes));
                       return true;
                     },
                     ReadCallerLogRecord)
                     .skipped;
  return read;
}

TEST(CallerLogRecord, ReadsEveryCallAsTheGeneralReading) {
  const std::string log = EveryKindOfLine();
  // Some line runs across a boundary of the pieces, counted from the log's end.
  bool across = false;
  for (size_t end = log.size(); end > kPiece; end -= kPiece) {
    across = across || log[end - kPiece - 1] != '\n';
  }
  ASSERT_TRUE(across);

  const Read whole = General(log, {});
  EXPECT_GT(whole.calls.size(), 900u);
  EXPECT_GT(whole.skipped, 100);
  EXPECT_EQ(Fixed(log, {}), whole);
  // Stopped at a day: the lines still counted are those of the piece at hand.
  for (const CallDate since : {CallDate{1994, 3, 3}, CallDate{1994, 3, 1}, CallDate{1994, 2, 2}}) {
    EXPECT_EQ(Fixed(log, since), General(log, since)) << IsoDate(since);
  }
}

// The built program on a board whose node 1 logs every kind of line, against the counts
// that the general reading of the same log makes.
class StatsOfEveryKindOfLine : public ::testing::Test {
 protected:
  StatsOfEveryKindOfLine() : board_(1) {
    board::AppendFile(board_.board, testing::WhoBoard::CallerLog(1), log_);
    env_ = board_.board.Environment("C:\\KESTREL");
  }

  testing::ProcessResult Stats(std::vector<std::string> args) {
    args.insert(args.begin(), {KESTREL_BINARY, "stats"});
    return testing::RunProcess(args, env_, board_.root.string());
  }

  // The heading, the note and the busiest callers that the general reading makes.
  struct Caller {
    std::string label;  // the name as first counted
    int64_t calls = 0;
  };
  struct Expected {
    std::string heading, note;
    std::map<std::string, Caller> callers;  // by upper-case name
  };
  Expected FromTheGeneralReading(CallDate since, const std::vector<std::string>& hidden) {
    CountingChannel channel(board_.board.ReadFile(testing::WhoBoard::CallerLog(1)));
    Expected e;
    int64_t calls = 0, minutes = 0;
    std::optional<CallDate> first, last;
    const int64_t skipped = ReadCallsNewestFirst(channel, 1, [&](const Call& c) {
                              if (c.date < since) return false;
                              std::string key = c.name;
                              std::transform(key.begin(), key.end(), key.begin(), ::toupper);
                              if (std::count(hidden.begin(), hidden.end(), key) > 0) return true;
                              ++calls;
                              minutes += std::max(c.minutes, 0);
                              Caller& caller = e.callers[key];
                              if (caller.calls++ == 0) caller.label = c.name;
                              if (!last) last = c.date;
                              first = c.date;
                              return true;
                            }).skipped;
    e.heading = "Calls from " + DateText(*first) + " to " + DateText(*last) + ": " +
                std::to_string(calls) + " calls, " + std::to_string(minutes) + " minutes\n";
    e.note = "node 1: caller log C:\\PCB\\MAIN\\CALLER1: " + std::to_string(skipped) +
             " lines not understood, skipped\n";
    return e;
  }

  testing::WhoBoard board_;
  std::string log_ = CallerLogRule() + EveryKindOfLine();
  std::vector<std::string> env_;
};

TEST_F(StatsOfEveryKindOfLine, CountsWhatTheGeneralReadingReads) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    CallDate since;
    std::vector<std::string> hidden;  // upper-case; the sysop's unless --sysop
  } cases[] = {
      {{}, {}, {}, {"SYSOP"}},
      {{"--sysop"}, {}, {}, {}},
      {{"--since", "03-03-1994"}, {}, {1994, 3, 3}, {"SYSOP"}},
      {{"--hide", "jane roe", "--sysop"}, {}, {}, {"JANE ROE"}},
      {{}, {"KESTREL_HIDE=RAY COOK"}, {}, {"SYSOP", "RAY COOK"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> env = env_;
    env_.insert(env_.end(), c.env.begin(), c.env.end());
    const testing::ProcessResult r = Stats(c.args);
    env_ = env;
    const Expected e = FromTheGeneralReading(c.since, c.hidden);
    const std::string said = ::testing::PrintToString(c.args);
    ASSERT_EQ(r.status, 0) << said << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), e.heading) << said;
    EXPECT_THAT(r.err, HasSubstr(e.note)) << said;
    for (const auto& [key, caller] : e.callers) {
      // One entry a caller whatever the case of the name or the node.
      std::string label;
      for (char ch : caller.label) label += std::string(ch == '(' || ch == ')' ? "\\" : "") + ch;
      EXPECT_THAT(r.out, ::testing::ContainsRegex("\n  " + label + " +" +
                                                  std::to_string(caller.calls) + " "))
          << said << " " << key;
    }
  }
}

}  // namespace
}  // namespace nodlog::kestrel
