// The caller-log parser on logs laid out as PCBoard writes them (the board builder's records)
// and on damaged ones, and the backward reader on a channel that counts what it reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "counting_channel.h"
#include "kestrel/commands/call_history.h"
#include "kestrel/reading/caller_log_parser.h"
#include "kestrel/reading/caller_log_reader.h"

namespace nodlog::kestrel {
namespace {

using board::CallerLogOff;
using board::CallerLogOn;
using board::CallerLogRecord;
using board::CallerLogRule;

// A call as one line, so that a case's expectation reads like the list it makes.
std::string Shown(const Call& c) {
  static const char* kEnds[] = {"normal", "other", "on line", "none"};
  std::string s = IsoDate(c.date) + " " + c.time_on + "-" + c.time_off + " " +
                  (c.minutes < 0 ? "?" : std::to_string(c.minutes)) + "m n" +
                  std::to_string(c.node) + " " + c.name + "|" + c.city + "|" + c.speed +
                  (c.speed_suffix.empty() ? "" : "+" + c.speed_suffix) + " " +
                  kEnds[static_cast<int>(c.end)];
  if (c.end == Call::End::kOther) s += " (" + c.end_text + ")";
  return s;
}

std::vector<std::string> ShownAll(const std::vector<Call>& calls) {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(Shown(c));
  return out;
}

const std::string kJohn = CallerLogOn("03-06-94", "14:35", "JOHN DOE", "14400", "SPRINGFIELD, IL",
                                      {"Opened Conf: Main Board"}) +
                          CallerLogOff("03-06-94", "14:50", "JOHN DOE", 15);
const std::string kJane = CallerLogOn("03-06-94", "15:02", "JANE ROE", "2400", "DAYTON, OH") +
                          CallerLogOff("03-06-94", "15:09", "JANE ROE", 7);

TEST(CallerLogParser, CallsAndHowTheyEnd) {
  struct Case {
    const char* what;
    std::string log;
    std::vector<std::string> calls;  // newest first
    int64_t skipped;
  } cases[] = {
      {"two calls",
       CallerLogRule() + kJohn + kJane,
       {"1994-03-06 15:02-15:09 7m n3 JANE ROE|DAYTON, OH|2400 normal",
        "1994-03-06 14:35-14:50 15m n3 JOHN DOE|SPRINGFIELD, IL|14400 normal"},
       0},
      {"the newest call has no end yet: on line",
       CallerLogRule() + kJohn + CallerLogOn("03-06-94", "15:02", "JANE ROE", "2400", "DAYTON, OH"),
       {"1994-03-06 15:02- ?m n3 JANE ROE|DAYTON, OH|2400 on line",
        "1994-03-06 14:35-14:50 15m n3 JOHN DOE|SPRINGFIELD, IL|14400 normal"},
       0},
      {"a call without an end that a later call follows",
       CallerLogRule() + CallerLogOn("03-06-94", "14:35", "JOHN DOE", "14400", "X") + kJane,
       {"1994-03-06 15:02-15:09 7m n3 JANE ROE|DAYTON, OH|2400 normal",
        "1994-03-06 14:35- ?m n3 JOHN DOE|X|14400 none"},
       0},
      {"a rule closes a call without an end",
       CallerLogRule() + CallerLogOn("03-06-94", "14:35", "JOHN DOE", "14400", "X") +
           CallerLogRule(),
       {"1994-03-06 14:35- ?m n3 JOHN DOE|X|14400 none"},
       0},
      {"an end other than a normal log-off",
       CallerLogOn("03-06-94", "23:50", "JOHN DOE", "14400", "X") +
           CallerLogRecord("      Minutes Used: 20") +
           CallerLogRecord("03-07-94 (00:10) JOHN DOE Carrier Lost") + CallerLogRule(),
       {"1994-03-06 23:50-00:10 20m n3 JOHN DOE|X|14400 other (Carrier Lost)"},
       0},
      {"an end line that names someone else keeps all it says",
       CallerLogOn("03-06-94", "14:35", "JOHN DOE", "14400", "X") +
           CallerLogRecord("03-06-94 (14:40) JANE ROE Off Normally"),
       {"1994-03-06 14:35-14:40 ?m n3 JOHN DOE|X|14400 other (JANE ROE Off Normally)"},
       0},
      {"foreign lines, an orphan end and minutes before the first call are counted",
       CallerLogRecord("      Minutes Used: 3") +
           CallerLogRecord("03-05-94 (23:59) X Off Normally") + CallerLogRule() +
           CallerLogRecord("Node 3 up at 14:00") + kJohn + CallerLogRecord("garbage \x01\x02") +
           "\r\n",
       {"1994-03-06 14:35-14:50 15m n3 JOHN DOE|SPRINGFIELD, IL|14400 normal"},
       4},
      {"an end and minutes after a rule belong to no call",
       kJohn + CallerLogRecord("      Minutes Used: 3") +
           CallerLogRecord("03-06-94 (15:00) JOHN DOE Off Normally"),
       {"1994-03-06 14:35-14:50 15m n3 JOHN DOE|SPRINGFIELD, IL|14400 normal"},
       2},
      {"a second end or minutes in one call is counted, the first kept",
       CallerLogOn("03-06-94", "14:35", "JOHN DOE", "14400", "X") +
           CallerLogRecord("      Minutes Used: 1") + CallerLogRecord("      Minutes Used: 2") +
           CallerLogRecord("03-06-94 (14:36) JOHN DOE Off Normally") +
           CallerLogRecord("03-06-94 (14:37) JOHN DOE Off Normally"),
       {"1994-03-06 14:35-14:36 1m n3 JOHN DOE|X|14400 normal"},
       2},
      {"a record still being written is not read",
       kJohn + "03-06-94 (15:02) JANE ROE (2400) (G) DAYT",
       {"1994-03-06 14:35-14:50 15m n3 JOHN DOE|SPRINGFIELD, IL|14400 normal"},
       0},
      {"lines ended by a lone LF, a log without a last line end",
       "03-06-94 (14:35) JOHN DOE (14400) (G) X\n      Minutes Used: 4\n"
       "03-06-94 (14:39) JOHN DOE Off Normally\n****",
       {"1994-03-06 14:35-14:39 4m n3 JOHN DOE|X|14400 normal"},
       0},
      {"code page 437 names and parentheses in a name",
       CallerLogOn("03-06-94", "14:35", "J\x8E RG (JR) M\x9A", "9600", "K\x94LN") +
           CallerLogOff("03-06-94", "14:50", "J\x8E RG (JR) M\x9A", 15),
       {"1994-03-06 14:35-14:50 15m n3 J\x8E RG (JR) M\x9A|K\x94LN|9600 normal"},
       0},
      {"years of two digits and of four; a day that is no date is a foreign line",
       CallerLogOn("12-31-99", "23:00", "A", "2400", "") +
           CallerLogOn("01-01-00", "00:01", "B", "2400", "") +
           CallerLogOn("02-29-2024", "10:00", "C", "2400", "") +
           CallerLogOn("02-30-24", "10:00", "D", "2400", "") +
           CallerLogOn("03-06-94", "24:00", "E", "2400", ""),
       {"2024-02-29 10:00- ?m n3 C||2400 on line", "2000-01-01 00:01- ?m n3 B||2400 none",
        "1999-12-31 23:00- ?m n3 A||2400 none"},
       2},
      {"an empty log", "", {}, 0},
      {"blanks without a line end", std::string(size_t{64} * 3, ' '), {}, 0},
      {"a line longer than any record is skipped as one",
       kJohn + std::string(5000, 'x') + "\r\n" + kJane,
       {"1994-03-06 15:02-15:09 7m n3 JANE ROE|DAYTON, OH|2400 normal",
        "1994-03-06 14:35-14:50 15m n3 JOHN DOE|SPRINGFIELD, IL|14400 normal"},
       1},
  };
  for (const auto& c : cases) {
    ParsedCallerLog parsed = ParseCallerLog(c.log, 3);
    EXPECT_THAT(ShownAll(parsed.calls), ::testing::ElementsAreArray(c.calls)) << c.what;
    EXPECT_EQ(parsed.skipped, c.skipped) << c.what;
  }
}

// Both forms of the log-on line, with and without the node field after the time, and speeds
// with and without a suffix: the node field is the call's node, never part of its name.
TEST(CallerLogParser, LogOnLinesWithAndWithoutTheNodeField) {
  struct Case {
    const char* line;
    const char* call;  // as Shown() writes it; empty: not a log-on
  } cases[] = {
      {"09-06-93 (12:32) (3) RAY COOK (14400E) (G) JACKSON, TN",
       "1993-09-06 12:32- ?m n3 RAY COOK|JACKSON, TN|14400+E on line"},
      {"09-06-93 (12:32) RAY COOK (14400E) (G) JACKSON, TN",
       "1993-09-06 12:32- ?m n1 RAY COOK|JACKSON, TN|14400+E on line"},
      {"09-06-93 (12:32) (12) RAY COOK (2400) (G) JACKSON, TN",
       "1993-09-06 12:32- ?m n12 RAY COOK|JACKSON, TN|2400 on line"},
      {"09-06-93 (12:32) (2) SYSOP (LOCAL) (G) ", "1993-09-06 12:32- ?m n2 SYSOP||LOCAL on line"},
      {"09-06-93 (12:32) (3) (14400) (G) X", "1993-09-06 12:32- ?m n1 (3)|X|14400 on line"},
      {"09-06-93 (12:32) (JR) COOK (9600) (G) X",
       "1993-09-06 12:32- ?m n1 (JR) COOK|X|9600 on line"},
      {"09-06-93 (12:32) (0) RAY COOK (9600) (G) X",
       "1993-09-06 12:32- ?m n1 (0) RAY COOK|X|9600 on line"},
      {"09-06-93 (12:32) (3) RAY COOK Off Normally", ""},
  };
  for (const auto& c : cases) {
    ParsedCallerLog parsed = ParseCallerLog(CallerLogRecord(c.line), 1);
    if (*c.call == '\0') {
      EXPECT_THAT(parsed.calls, ::testing::IsEmpty()) << c.line;
    } else {
      EXPECT_THAT(ShownAll(parsed.calls), ::testing::ElementsAre(c.call)) << c.line;
    }
  }
  // A whole call of the newer form: its end line's node field is no part of how it ended.
  const std::string log =
      CallerLogRecord("09-06-93 (12:32) (3) RAY COOK (14400E) (G) JACKSON, TN") +
      CallerLogRecord("      Minutes Used: 9") +
      CallerLogRecord("09-06-93 (12:41) (3) RAY COOK Off Normally") + CallerLogRule() +
      CallerLogRecord("09-06-93 (12:50) (3) RAY COOK (14400E) (G) JACKSON, TN") +
      CallerLogRecord("09-06-93 (12:55) (3) RAY COOK Carrier Lost") + CallerLogRule();
  EXPECT_THAT(ShownAll(ParseCallerLog(log, 1).calls),
              ::testing::ElementsAre(
                  "1993-09-06 12:50-12:55 ?m n3 RAY COOK|JACKSON, TN|14400+E other (Carrier Lost)",
                  "1993-09-06 12:32-12:41 9m n3 RAY COOK|JACKSON, TN|14400+E normal"));
}

// The log fed in pieces of every size from one byte up gives what the whole log gives: no
// line, call or count depends on where a piece ends.
// Lines shorter than PCBoard's records, LF only, whose ends fall 64 bytes apart with another
// end between: each is a line of its own.
TEST(CallerLogParser, ShortLinesWhoseEndsStand64BytesApart) {
  std::string log;
  for (int i = 0; i < 4; ++i) {
    std::string on = "03-06-94 (14:3" + std::to_string(i) + ") JOHN DOE (2400) (G) X";
    std::string minutes = "      Minutes Used: " + std::to_string(i + 1);
    on.resize(40, ' ');
    minutes.resize(22, ' ');
    log += on + "\n" + minutes + "\n";
  }
  ASSERT_EQ(log.size(), 4u * 64);
  const ParsedCallerLog parsed = ParseCallerLog(log, 1);
  EXPECT_THAT(ShownAll(parsed.calls),
              ::testing::ElementsAre("1994-03-06 14:33- 4m n1 JOHN DOE|X|2400 on line",
                                     "1994-03-06 14:32- 3m n1 JOHN DOE|X|2400 none",
                                     "1994-03-06 14:31- 2m n1 JOHN DOE|X|2400 none",
                                     "1994-03-06 14:30- 1m n1 JOHN DOE|X|2400 none"));
  EXPECT_EQ(parsed.skipped, 0);
}

TEST(CallerLogParser, PiecesOfAnySizeReadAsTheWhole) {
  // A detail line as long as a line may be, and a line one longer.
  const std::string longest = "      " + std::string(CallerLogParser::kLongestLine - 6, 'y');
  const std::string log = CallerLogRule() + CallerLogRecord("junk") + kJohn + longest + "\r\n" +
                          longest + "z\r\n" + kJane +
                          CallerLogOn("03-07-94", "09:00", "BOB SMITH", "28800", "AUSTIN, TX") +
                          "03-07-94 (09:";
  const ParsedCallerLog whole = ParseCallerLog(log, 1);
  ASSERT_EQ(whole.calls.size(), 3u);
  ASSERT_EQ(whole.skipped, 2);
  for (size_t piece = 1; piece <= log.size(); piece += piece < 80 ? 1 : 37) {
    CallerLogParser parser(1);
    std::vector<Call> calls;
    for (size_t end = log.size(); end > 0;) {
      const size_t start = end > piece ? end - piece : 0;
      parser.AddEarlier(std::string_view(log).substr(start, end - start));
      for (auto& call : parser.TakeCalls()) calls.push_back(call);
      end = start;
    }
    parser.AtStart();
    for (auto& call : parser.TakeCalls()) calls.push_back(call);
    EXPECT_EQ(ShownAll(calls), ShownAll(whole.calls)) << "pieces of " << piece;
    EXPECT_EQ(parser.Skipped(), whole.skipped) << "pieces of " << piece;
  }
}

TEST(CallerLogParser, Dates) {
  struct Case {
    const char* text;
    const char* iso;  // nullptr: no date
  } cases[] = {
      {"03-06-94", "1994-03-06"},
      {"03-06-80", "1980-03-06"},
      {"03-06-79", "2079-03-06"},
      {"03-06-1994", "1994-03-06"},
      {"1994-03-06", "1994-03-06"},
      {"02-29-1900", nullptr},
      {"02-29-2000", "2000-02-29"},
      {"13-01-94", nullptr},
      {"00-10-94", nullptr},
      {"3-6-94", nullptr},
      {"03/06/94", nullptr},
      {"03-06-9x", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto d = ParseCallDate(c.text);
    if (c.iso == nullptr) {
      EXPECT_FALSE(d) << c.text;
    } else {
      ASSERT_TRUE(d) << c.text;
      EXPECT_EQ(IsoDate(*d), c.iso) << c.text;
    }
  }
}

TEST(CallerLogParser, TheDayAfter) {
  const std::pair<const char*, const char*> cases[] = {
      {"2024-02-28", "2024-02-29"}, {"2023-02-28", "2023-03-01"}, {"1900-02-28", "1900-03-01"},
      {"2000-02-28", "2000-02-29"}, {"1999-12-31", "2000-01-01"}, {"1994-04-30", "1994-05-01"},
  };
  for (const auto& [day, next] : cases) {
    EXPECT_EQ(IsoDate(NextDay(*ParseCallDate(day))), next) << day;
  }
}

TEST(CallHistory, DatesAsTheSysopWritesThem) {
  const CallDate today{2001, 3, 1};
  const std::pair<const char*, const char*> cases[] = {
      {"03-06-94", "1994-03-06"},  {"03-06-1994", "1994-03-06"}, {"1994-03-06", "1994-03-06"},
      {"01-03-27", "2027-01-03"},  {"today", "2001-03-01"},      {"TODAY", "2001-03-01"},
      {"yesterday", "2001-02-28"}, {"Yesterday", "2001-02-28"},  {"tomorrow", nullptr},
      {"02-29-01", nullptr},       {"today ", nullptr},
  };
  for (const auto& [text, iso] : cases) {
    const std::optional<CallDate> d = ParseDateOption(text, today);
    if (iso == nullptr) {
      EXPECT_FALSE(d) << text;
    } else {
      ASSERT_TRUE(d) << text;
      EXPECT_EQ(IsoDate(*d), iso) << text;
    }
  }
  // Over a year's end and a leap day.
  EXPECT_EQ(IsoDate(*ParseDateOption("yesterday", CallDate{2027, 1, 1})), "2026-12-31");
  EXPECT_EQ(IsoDate(*ParseDateOption("yesterday", CallDate{2024, 3, 1})), "2024-02-29");
}

using testing::CountingChannel;

TEST(CallerLogReader, ReadsFromTheEndOnlyWhatItNeeds) {
  std::string log = CallerLogRule();
  while (log.size() < (8u << 20)) log += kJohn + kJane;
  CountingChannel channel(log);
  std::vector<Call> taken;
  CallerLogReading reading = ReadCallsNewestFirst(
      channel, 2,
      [&](const Call& c) {
        taken.push_back(c);
        return taken.size() < 20;
      },
      4096);
  ASSERT_EQ(taken.size(), 20u);
  EXPECT_EQ(taken[0].name, "JANE ROE");
  EXPECT_EQ(taken[1].name, "JOHN DOE");
  // Twenty calls lie in the log's last 5760 bytes: two pieces, three at most.
  EXPECT_LE(channel.read, 3u * 4096);
  EXPECT_EQ(reading.bytes_read, static_cast<int64_t>(channel.read));
  EXPECT_FALSE(reading.whole);
}

TEST(CallerLogReader, ReadsAWholeLogAndOneThatShrinks) {
  const std::string log = CallerLogRule() + kJohn + kJane;
  CountingChannel channel(log);
  std::vector<std::string> taken;
  CallerLogReading reading = ReadCallsNewestFirst(
      channel, 1, [&](const Call& c) { return taken.push_back(c.name), true; }, 100);
  EXPECT_THAT(taken, ::testing::ElementsAre("JANE ROE", "JOHN DOE"));
  EXPECT_TRUE(reading.whole);
  EXPECT_EQ(channel.read, log.size());

  // Cut to its first record after three pieces were read: reading stops at the gap, and only
  // the call read whole is shown.
  class Shrinking : public CountingChannel {
   public:
    using CountingChannel::CountingChannel;
    std::string Get(int64_t position, size_t n) override {
      std::string got = CountingChannel::Get(position, n);
      if (++gets_ == 3) bytes_.resize(64);
      return got;
    }

   private:
    int gets_ = 0;
  } shrinking(log);
  taken.clear();
  reading = ReadCallsNewestFirst(
      shrinking, 1, [&](const Call& c) { return taken.push_back(c.name), true; }, 100);
  EXPECT_TRUE(reading.shrank);
  EXPECT_FALSE(reading.whole);
  EXPECT_THAT(taken, ::testing::ElementsAre("JANE ROE"));
}

}  // namespace
}  // namespace nodlog::kestrel
