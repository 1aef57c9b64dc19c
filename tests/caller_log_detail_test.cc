// The detail lines of a call in PCBoard's caller log: each form read from its text, cut and
// spoilt ones too, and what the parser makes of a whole call, PCBoard's own sample first.
#include "records/caller_log_detail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "kestrel/reading/caller_log_parser.h"
#include "pcboard_sample_call.h"

namespace nodlog {
namespace {

using ::testing::ElementsAre;
using Kind = CallerLogDetail::Kind;
using Ended = CallerLogDetail::Ended;

// All a reading says, as one line.
std::string Said(const CallerLogDetail& d) {
  static const char* kKinds[] = {"unknown",  "noted",      "minutes",  "connect", "number",
                                 "security", "conference", "transfer", "batch",   "door",
                                 "return",   "message",    "ended"};
  std::string s = kKinds[static_cast<int>(d.kind)];
  if (!d.text.empty()) s += " [" + std::string(d.text) + "]";
  if (!d.protocol.empty()) s += " p=" + std::string(d.protocol);
  if (!d.time.empty()) s += " at " + std::string(d.time);
  if (d.number >= 0) s += " #" + std::to_string(d.number);
  if (d.kind == Kind::kTransfer || d.kind == Kind::kBatch) s += d.upload ? " up" : " down";
  if (d.kind == Kind::kTransfer)
    s += std::string(d.completed ? " whole" : " aborted") + (d.batch ? " batch" : "");
  if (d.kind == Kind::kMessage && d.comment) s += " comment";
  if (d.errors >= 0) s += " e=" + std::to_string(d.errors);
  if (d.cps >= 0) s += " cps=" + std::to_string(d.cps);
  if (d.files >= 0) s += " files=" + std::to_string(d.files);
  if (d.bytes >= 0) s += " bytes=" + std::to_string(d.bytes);
  if (d.ended != Ended::kNotSaid) s += " " + std::string(EndedKey(d.ended));
  return s;
}

TEST(CallerLogDetail, ReadsEachFormAndNoCutFieldAsAValue) {
  struct Case {
    const char* text;
    const char* said;
  } cases[] = {
      // PCBoard's own sample call.
      {"=> CONNECT 14400/ARQ/V32/LAPM/V42BIS",
       "connect [CONNECT 14400/ARQ/V32/LAPM/V42BIS] #14400"},
      {"Caller Number: 1,061,432", "number #1061432"},
      {"Caller Security: 30", "security #30"},
      {"Support (1) Conference Joined", "conference [Support] #1"},
      {"(D) SHOWFR11.ZIP  Completed using Z (B)  T/E=1  CPS=1877",
       "transfer [SHOWFR11.ZIP] p=Z down whole batch e=1 cps=1877"},
      {"Batch Dnld: 1  Bytes: 76526  Avg. CPS: 1877", "batch down cps=1877 files=1 bytes=76526"},
      {"Opened Door (MAIL) at 12:46", "door [MAIL] at 12:46"},
      {"Back from DOS at 12:47", "return at 12:47"},
      {"Minutes Used: 15", "minutes #15"},
      // The other forms of PCBoard's texts.
      {"=> CONNECT", "connect [CONNECT]"},
      {"Main Board (0) Joined", "conference [Main Board] #0"},
      {"Support Conference Joined", "conference [Support]"},
      {"(U) NEWFILE.ZIP  Aborted using Y  T/E=12", "transfer [NEWFILE.ZIP] p=Y up aborted e=12"},
      {"Batch Upld: 2  Bytes: 1234567  Avg. CPS: 3300 (3400)",
       "batch up cps=3300 files=2 bytes=1234567"},
      {"Message Left: #1234", "message [#1234]"},
      {"Comment Left:", "message comment"},
      {"Carrier Lost ...", "ended carrier_lost"},
      {"Keyboard Time Expired!", "ended inactivity"},
      {"Time Limit Exceeded.", "ended time_limit"},
      {"Automatic Logoff Completed ...", "ended automatic_logoff"},
      {"Bulletin Read: 3", "noted"},
      {"Support (1) Abandoned", "noted"},
      // Cut at the record's end: the field cut short is missing, never another value.
      {"(D) SHOWFR11.ZIP  Completed using Z (B)  T/E=1  CPS=18x",
       "transfer [SHOWFR11.ZIP] p=Z "
       "down whole batch e=1"},
      {"Batch Dnld: 1  Bytes: 7652", "batch down files=1 bytes=7652"},
      {"Batch Dnld: 1  Byt", "batch down files=1"},
      {"Opened Door (MAIL) at 12:4", "door [MAIL]"},
      {"Back from DOS at 12:4", "return"},
      // Spoilt: of no known form.
      {"Caller Number: 1,06x", "unknown"},
      {"Caller Number: ,061", "unknown"},
      {"Caller Security:", "unknown"},
      {"Minutes Used: many", "unknown"},
      {"(D) SHOWFR11.ZIP", "unknown"},
      {"(D)  Completed using Z", "unknown"},
      {"Opened Door (MAIL", "unknown"},
      {"Opened Door () at 12:46", "unknown"},
      {"(1) Joined", "unknown"},
      {"Joined", "unknown"},
      {"Opened Conf: Main Board", "unknown"},
      {"Something new in 15.4", "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Said(ReadCallerLogDetail(c.text)), c.said) << c.text;
  }
}

kestrel::ParsedCallerLog Parse(const std::string& log) { return kestrel::ParseCallerLog(log, 3); }

TEST(CallerLogDetail, PcboardsSampleCallIsReadWhole) {
  const kestrel::ParsedCallerLog parsed = Parse(testing::PcboardSampleCall());
  ASSERT_EQ(parsed.calls.size(), 1u);
  EXPECT_EQ(parsed.skipped, 0);
  EXPECT_EQ(parsed.unknown_details, 0);
  const kestrel::Call& call = parsed.calls[0];
  EXPECT_EQ(call.minutes, 15);
  EXPECT_EQ(call.end, kestrel::Call::End::kNormal);
  const CallActivity& a = call.activity;
  EXPECT_EQ(a.connect, "CONNECT 14400/ARQ/V32/LAPM/V42BIS");
  EXPECT_EQ(a.connect_speed, 14400);
  EXPECT_EQ(a.caller_number, 1061432);
  EXPECT_EQ(a.security, 30);
  ASSERT_EQ(a.conferences.size(), 2u);
  EXPECT_EQ(a.conferences[0].name, "Support");
  EXPECT_EQ(a.conferences[0].number, 1);
  EXPECT_EQ(a.conferences[1].name, "Chatter");
  EXPECT_EQ(a.conferences[1].number, 6);
  ASSERT_EQ(a.transfers.size(), 1u);
  const CallActivity::Transfer& t = a.transfers[0];
  EXPECT_EQ(t.file, "SHOWFR11.ZIP");
  EXPECT_EQ(t.protocol, "Z");
  EXPECT_TRUE(t.completed && t.batch && !t.upload);
  EXPECT_EQ(t.errors, 1);
  EXPECT_EQ(t.cps, 1877);
  ASSERT_EQ(a.batches.size(), 1u);
  EXPECT_EQ(a.batches[0].files, 1);
  EXPECT_EQ(a.batches[0].bytes, 76526);
  ASSERT_EQ(a.doors.size(), 1u);
  EXPECT_EQ(a.doors[0].name, "MAIL");
  EXPECT_EQ(a.doors[0].opened, "12:46");
  EXPECT_EQ(a.doors[0].back, "12:47");
  EXPECT_EQ(a.doors[0].minutes, 1);
  EXPECT_EQ(a.Downloads(), 1);
  EXPECT_EQ(a.ended, Ended::kNotSaid);
}

std::string Log(const std::vector<std::string>& lines) {
  std::string log;
  for (const std::string& line : lines) {
    log += line == "*" ? board::CallerLogRule() : board::CallerLogRecord(line);
  }
  return log;
}

TEST(CallerLogDetail, UnknownLinesAreCountedAndBreakNoCallApart) {
  std::vector<std::string> lines = {"*", "09-06-93 (12:32) (3) RAY COOK (14400E) (G) JACKSON, TN"};
  for (int i = 1; i <= 7; ++i) lines.push_back("      New in 15.4: " + std::to_string(i));
  lines.insert(lines.end(), {"      Opened Door (TW2) at 23:50", "      Back from DOS at 00:20",
                             "      Opened Door (LORD) at 00:21", "      Carrier Lost ...",
                             "      Minutes Used: 55", "*",
                             // After the rule: part of no call, still counted.
                             "      New in 15.4: after the rule"});
  kestrel::CallerLogParser parser(3);
  parser.AddEarlier(Log(lines));
  parser.AtStart();
  const std::vector<kestrel::Call> calls = parser.TakeCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(parser.Skipped(), 0);
  EXPECT_EQ(parser.UnknownDetails(), 8);
  EXPECT_THAT(parser.FirstUnknownDetails(),
              ElementsAre("New in 15.4: 1", "New in 15.4: 2", "New in 15.4: 3", "New in 15.4: 4",
                          "New in 15.4: 5"));
  const CallActivity& a = calls[0].activity;
  EXPECT_EQ(a.unknown, 7);
  EXPECT_EQ(calls[0].minutes, 55);
  // Over midnight; the door the carrier was lost in has no return.
  ASSERT_EQ(a.doors.size(), 2u);
  EXPECT_EQ(a.doors[0].minutes, 30);
  EXPECT_EQ(a.doors[1].name, "LORD");
  EXPECT_EQ(a.doors[1].back, "");
  EXPECT_EQ(a.doors[1].minutes, -1);
  EXPECT_EQ(a.ended, Ended::kCarrierLost);
  EXPECT_EQ(calls[0].end, kestrel::Call::End::kNone);
}

TEST(CallerLogDetail, HowACallEnded) {
  const std::string on = "09-06-93 (12:32) RAY COOK (2400) (G) JACKSON, TN";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    Ended ended;
  } cases[] = {
      {"by the caller",
       {"*", on, "      Minutes Used: 3", "09-06-93 (12:35) RAY COOK Off Normally", "*"},
       Ended::kNotSaid},
      {"inactivity before the minutes",
       {"*", on, "      Keyboard Time Expired!", "      Minutes Used: 3", "*"},
       Ended::kInactivity},
      {"the end line says it",
       {"*", on, "09-06-93 (12:35) RAY COOK Carrier Lost", "*"},
       Ended::kCarrierLost},
      {"the last one said stands",
       {"*", on, "      Time Limit Exceeded.", "      Carrier Lost ...", "*"},
       Ended::kCarrierLost},
  };
  for (const Case& c : cases) {
    const kestrel::ParsedCallerLog parsed = Parse(Log(c.lines));
    ASSERT_EQ(parsed.calls.size(), 1u) << c.what;
    EXPECT_EQ(parsed.calls[0].activity.ended, c.ended) << c.what;
  }
}

}  // namespace
}  // namespace nodlog
