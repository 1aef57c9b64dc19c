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
  // A fresh line object for each reading, so nothing a previous line left behind can make two
  // readers look alike.
  CallerLogLine l;
  read(line, l);
  using Kind = CallerLogLine::Kind;
  // Prints just the fields that belong to the kind found, with brackets round the texts so that a
  // stray blank at either end changes the result. A field that a reader sets on some other kind
  // does not show here and is not compared.
  switch (l.kind) {
    case Kind::kNothing:
      return "nothing";
    case Kind::kDetail: {
      // The four flags are printed as digits run together: 1011 means an upload, not completed, in
      // a batch, and a comment. The line is compared for equality and not read back, so it needs
      // no separators there.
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
  // Reached only when the kind is none of those listed above. A new kind needs its own case, since
  // two readers that both give "?" would compare equal whatever else they read.
  return "?";
}

// Lines of every kind, PCBoard's own and near misses.
std::vector<std::string> LineTexts() {
  // Two tests draw on this list: the line-by-line comparison takes each entry, and LogOfDetails()
  // takes those with exactly six leading blanks. A new form added here is therefore checked in
  // both. The entry with a NUL gives its length, 8, because a plain literal would end at the NUL.
  // The two dates of 29 February differ in that 1994 is no leap year and 1996 is one.
  return {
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
      // Near misses of the forms read at their places: blanks, labels and fields cut or run
      // together.
      "      =>CONNECT 14400",
      "      =>   CONNECT 1234567890",
      "      => CONNECTX",
      "      Caller Number:   1,061,432",
      "      Caller Number: 1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6",
      "      Caller Number: 1234567890123456",
      "      Caller Numbers: 1",
      "      Caller Security: 3 0",
      "      Chatter (6) Conference Joined",
      "      Main Board (0) Joined",
      "      Caller (2) Joined",
      "      Batch (1) Joined",
      "      Minutes X Joined",
      "      =x (3) Joined",
      "      (1) Conference Joined",
      "      Main Board (1,000) Conference Joined",
      "      Main Board(1) Conference Joined",
      "      Main Board ( 1) Conference Joined",
      "      Main Board (1)   Conference Joined",
      "      Main Board (x) Conference Joined",
      "      Main Board () Conference Joined",
      "      Main (Board) (2) Conference Joined",
      "      (Main Board) Conference Joined",
      "      Main Board ) Conference Joined",
      "      Main Board  Conference Joined",
      "      Main Board (3)Conference Joined",
      "      X Conference Joined",
      "      Conference Joined",
      "       Conference Joined",
      "      (D)  Completed using Z",
      "      (D) X  Completed usingZ  CPS=1,877",
      "      (D) X  Completed",
      "      (U) X Aborted using  T/E=x CPS=",
      "      (D) X  Completed using Z (B)(B) T/E=1 CPS=2 CPS=3",
      "      Batch Dnld:1 Bytes:2 Avg. CPS:3",
      "      Batch Dnld: Bytes: 2",
      "      Batch Upld: 1  Bytes: 2  Avg.CPS: 3",
      "      Opened Door (MAIL)at 12:46",
      "      Opened Door (MAIL) at  12:46",
      "      Opened Door (MAIL) at 24:00",
      "      Opened Door ()",
      "      Opened Door (A (B)) at 12:46",
      "      Back from DOS at   23:59",
      "      Back from DOS at23:59",
      "      Message Left:    #1  #2",
      "      Comment Left:x",
      "      Carrier Lost",
      "      Carrier Lo",
      "      Caller Number: 5\t",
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
}

// Each line read at its fixed places and by the general reading: the same answer, field by
// field.
TEST(CallerLogRecord, ReadsEveryLineAsTheGeneralReading) {
  for (const std::string& text : LineTexts()) {
    // Kept in a named variable because two of the views in the loop below point into it and must
    // stay valid until the loop ends.
    const std::string record = CallerLogRecord(text);
    // As the parser hands a line on: without its LF, and also without its CR.
    for (std::string_view line : {std::string_view(record).substr(0, 63),
                                  std::string_view(record).substr(0, 62), std::string_view(text)}) {
      // The general reading is the reference, so a failure prints the line in brackets and both
      // renderings. The third view is the bare text, which puts lines shorter or longer than the
      // record's 62 characters before both readers.
      EXPECT_EQ(Shown(line, ReadCallerLogRecord), Shown(line, ReadCallerLogLine))
          << "[" << line << "]";
    }
  }
}

// A log with every kind of line: both log-on forms, minutes, log-offs, a call without its
// end, odd lines, a record without CR (so that later lines run across the 64 KiB pieces), an
// overlong line, and a call on a day of its own far back.
std::string EveryKindOfLine() {
  // The minutes line ahead of the first log-on belongs to no call. OLD TIMER's call in February is
  // the only one before March, so a reading limited to a later day has something to stop at.
  std::string log = CallerLogRule() + CallerLogRecord("      Minutes Used: 9") +  // before any call
                    CallerLogRecord("02-01-94 (08:00) OLD TIMER (1200) (G) BOSTON, MA") +
                    CallerLogRecord("      Minutes Used: 3") +
                    CallerLogRecord("02-01-94 (08:03) OLD TIMER Off Normally") + CallerLogRule();
  // The two spellings of JANE ROE differ only in case, for the counting of one caller under two
  // spellings. BOB (JR) SMITH has parentheses inside the name, where a log-on line also has them
  // round the node and the speed.
  const char* names[] = {"JOHN DOE", "RAY COOK", "Jane Roe", "JANE ROE", "SYSOP", "BOB (JR) SMITH"};
  // Growing to 300 KiB makes the log span several pieces of 64 KiB. The numbers below take
  // different remainders of i, so the oddities fall on different calls and sometimes together.
  for (int i = 0; log.size() < size_t{300} * 1024; ++i) {
    // 400 calls share a date: i = 399 gives 03-01-94 and i = 400 gives 03-02-94. The zero is put
    // in front while the day has one digit.
    const std::string date =
        "03-" + std::string(i / 400 < 9 ? "0" : "") + std::to_string(1 + i / 400) + "-94";
    // For i = 25 the hour is 25 % 24 = 1 and the minute 10 + 25 = 35, which gives 01:35. Hours
    // start again within one date, so the order of calls is their order in the log and not that of
    // their times.
    const std::string time = std::string(i % 24 < 10 ? "0" : "") + std::to_string(i % 24) + ":" +
                             std::to_string(10 + i % 50);
    const std::string name = names[i % 6];
    // Even i writes the log-on form without a node, odd i the one with it, as node 2 or 4: i = 25
    // gives 1 + 25 % 4 = 2. As there are six names, a name's place in the list has the same parity
    // as i, so "Jane Roe" comes without a node and "JANE ROE" with one.
    const std::string node = i % 2 == 0 ? "" : "(" + std::to_string(1 + i % 4) + ") ";
    log += CallerLogRecord(date + " (" + time + ") " + node + name +
                           (i % 3 == 0 ? " (14400E)" : " (2400)") + " (G) JACKSON, TN");
    log += CallerLogRecord("      Opened Conf: Main Board");
    // Each seventh call lacks this line. Where it is present the minutes run from 0 to 39, so a
    // call of zero minutes occurs too.
    if (i % 7 != 0) log += CallerLogRecord("      Minutes Used: " + std::to_string(i % 40));
    // Mostly a second minutes line for the same call; where i is also a multiple of 7, as at 77,
    // it is the only one.
    if (i % 11 == 0) log += CallerLogRecord("      Minutes Used: 5");  // one too many
    // Each thirteenth call goes on to the next rule without a log-off line.
    if (i % 13 != 0) {
      log += CallerLogRecord(date + " (" + time + ") " + node + name +
                             (i % 5 == 0 ? " Carrier Lost" : " Off Normally"));
    }
    if (i % 17 == 0) log += CallerLogRecord("garbage " + std::to_string(i));
    // This line has 43 bytes with its LF, so what follows it no longer starts at a multiple of the
    // record length. It is still a log-on in form, dated later than the calls around it.
    if (i % 19 == 0) log += "03-09-94 (10:00) NO CR (2400) (G) ANYWHERE\n";
    if (i == 700) log += std::string(2000, 'x') + "\r\n";
    log += CallerLogRule();
  }
  // The newest call has neither minutes nor a log-off, so a reading from the end of the log meets
  // an open call first.
  return log + CallerLogRecord("03-09-94 (23:00) (2) STILL ON (2400) (G) HERE");
}

// Used only to check where the boundaries fall. General() and Fixed() do not hand it to the
// readers, so it has to agree with the piece size they use by themselves.
constexpr size_t kPiece = size_t{64} * 1024;

// The calls a reading gives, newest first, as "date time node name minutes".
struct Read {
  // Calls are held as text, so a mismatch prints something a person can compare, and their order
  // counts in the equality.
  std::vector<std::string> calls;
  int64_t skipped = 0;
  bool operator==(const Read&) const = default;
};
// Both readings build their calls with this one function, so a difference between two results
// comes from the values read and not from the formatting.
std::string CallText(const CallDate& date, std::string_view time, int node, std::string_view name,
                     int minutes) {
  return IsoDate(date) + " " + std::string(time) + " n" + std::to_string(node) + " " +
         std::string(name) + " " + std::to_string(minutes);
}

// Both readings of `log` (node 1's), each taking calls on or after `since`.
Read General(const std::string& log, CallDate since) {
  // Calls are taken newest first until the callback returns false. The first call before `since`
  // is not recorded and ends the reading, so the count of skipped lines depends on how far the
  // reading had come by then.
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
  // The callback gets the log-on line itself instead of a finished Call, so it takes date, time,
  // node and name from there. End and activity are left unnamed because this comparison does not
  // cover them.
  read.skipped = ReadLogOnsNewestFirst(
                     channel,
                     [&](const CallerLogLine& l, int minutes, Call::End, const CallActivity&) {
                       if (l.date < since) return false;
                       // General() passes 1 as the log's node. The same number is filled in here
                       // for a log-on that names none, or the two texts would differ on each such
                       // call.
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
  // The byte just before a piece's start tells whether a line runs across it: anything but an LF
  // means that it does. With 307200 bytes the first byte looked at is 307200 - 65536 - 1 = 241663.
  // The loop's condition keeps the index from going below zero.
  for (size_t end = log.size(); end > kPiece; end -= kPiece) {
    across = across || log[end - kPiece - 1] != '\n';
  }
  // Without a line across a boundary the comparisons below would still pass, but would say nothing
  // about joining the two halves of a line.
  ASSERT_TRUE(across);

  const Read whole = General(log, {});
  // The two floors keep the comparison from passing on readings that are equal because both found
  // next to nothing.
  EXPECT_GT(whole.calls.size(), 900u);
  EXPECT_GT(whole.skipped, 100);
  EXPECT_EQ(Fixed(log, {}), whole);
  // Stopped at a day: the lines still counted are those of the piece at hand.
  for (const CallDate since : {CallDate{1994, 3, 3}, CallDate{1994, 3, 1}, CallDate{1994, 2, 2}}) {
    EXPECT_EQ(Fixed(log, since), General(log, since)) << IsoDate(since);
  }
}

// All that a call's activity says, as one line of text.
std::string ActivityText(const CallActivity& a) {
  // Numbers and flags partly run together without separators, which is enough for comparing two
  // activities but not for reading one back. A field added to CallActivity has to be added here as
  // well, or the tests will not notice when the readings differ in it.
  std::string said = a.connect + "|" + std::to_string(a.connect_speed) + " " +
                     std::to_string(a.caller_number) + " " + std::to_string(a.security) + " c";
  for (const auto& c : a.conferences) said += c.name + "(" + std::to_string(c.number) + ")";
  for (const auto& t : a.transfers) {
    said += " t" + t.file + "/" + t.protocol + std::to_string(t.upload) +
            std::to_string(t.completed) + std::to_string(t.batch) + std::to_string(t.errors) + "/" +
            std::to_string(t.cps);
  }
  for (const auto& b : a.batches) {
    said += " b" + std::to_string(b.upload) + std::to_string(b.files) + "/" +
            std::to_string(b.bytes) + "/" + std::to_string(b.cps);
  }
  for (const auto& d : a.doors) {
    said += " d" + d.name + d.opened + d.back + std::to_string(d.minutes);
  }
  return said + " m" + std::to_string(a.messages) + "/" + std::to_string(a.comments) + " e" +
         std::to_string(static_cast<int>(a.ended)) + " u" + std::to_string(a.unknown);
}

// Calls whose details are the detail lines of LineTexts(), a few a call in turn.
std::string LogOfDetails() {
  std::vector<std::string> details;
  for (const std::string& text : LineTexts()) {
    // The choice goes by indentation and not by kind, so minutes lines and a short row of
    // asterisks come along with the real details. The length is tested before text[6] is looked
    // at.
    if (text.starts_with("      ") && text.size() > 6 && text[6] != ' ') details.push_back(text);
  }
  std::string log = CallerLogRule();
  // Three calls for each detail at four lines a call make twelve uses of each, and the remainder
  // moves the start by four from call to call. So a detail comes first in some calls and later in
  // others unless the size of the list lines them up.
  for (size_t i = 0; i < details.size() * 3; ++i) {
    // The text stops inside the time, and the log-on and log-off lines finish it with :00 and :05.
    // For i = 63 it is "03-02-94 (13". The day has a single digit only while i stays below 540,
    // that is, with no more than 180 details.
    const std::string day = "03-0" + std::to_string(1 + i / 60) + "-94 (1" + std::to_string(i % 10);
    log += CallerLogRecord(day + ":00) CALLER " + std::to_string(i % 7) + " (14400) (G) X");
    for (size_t k = 0; k < 4; ++k) log += CallerLogRecord(details[(i * 4 + k) % details.size()]);
    // Comes after the details, so a call whose details include a minutes line has more than one.
    log += CallerLogRecord("      Minutes Used: 5");
    // Each fifth call is left without its log-off, so calls that end in different ways are
    // compared.
    if (i % 5 != 0)
      log += CallerLogRecord(day + ":05) CALLER " + std::to_string(i % 7) + " Off Normally");
    log += CallerLogRule();
  }
  return log;
}

// A reading of log-ons: each call as "date time name minutes end | activity", the lines
// skipped and the unknown details counted.
struct LogOns {
  // Calls are listed in the order the reader hands them over, so equality covers the order too.
  std::vector<std::string> calls;
  int64_t skipped = 0;
  int64_t unknown = 0;
  bool operator==(const LogOns&) const = default;
};
// The function returned keeps a reference to `read`, which must outlive the reading. It returns
// true for each call, so the whole log is read and the counts cover all of it. The node is stored
// as it was read, without the replacement that Fixed() makes.
LogOnTaker Into(LogOns& read) {
  return [&read](const CallerLogLine& l, int minutes, Call::End end, const CallActivity& a) {
    read.calls.push_back(CallText(l.date, l.time, l.node, l.name, minutes) + " " +
                         std::to_string(static_cast<int>(end)) + " | " + ActivityText(a));
    return true;
  };
}

// A reader of log-ons that wants only some details gets those, and the records reader that
// passes over the others by their labels gets what reading every line and dropping them
// gets; with every detail wanted, what the general reading of calls gets.
TEST(CallerLogRecord, ReadsTheDetailsWantedAsTheGeneralReading) {
  const std::string log = LogOfDetails();
  using Kind = CallerLogDetail::Kind;
  // Kinds are bits joined with |, so one value says which details a reader wants.
  const DetailKinds counted_by_stats = DetailKind(Kind::kTransfer) | DetailKind(Kind::kDoorOpened) |
                                       DetailKind(Kind::kDoorReturn) |
                                       DetailKind(Kind::kConference) | DetailKind(Kind::kEnded);
  // The sets run from everything to nothing. One of them wants only the unknown details, which
  // have no label of their own to be picked by.
  for (const DetailKinds wanted :
       {kEveryDetail, counted_by_stats, DetailKind(Kind::kUnknown), DetailKinds{0},
        DetailKind(Kind::kConnect) | DetailKind(Kind::kBatch) | DetailKind(Kind::kMessage),
        DetailKind(Kind::kCallerNumber) | DetailKind(Kind::kCallerSecurity) |
            DetailKind(Kind::kDoorOpened)}) {
    LogOns records;
    CountingChannel channel(log);
    // The reader under test: fixed places, the log taken through the channel in pieces, and only
    // the wanted kinds delivered.
    const CallerLogReading reading =
        ReadLogOnsNewestFirst(channel, Into(records), ReadCallerLogRecord, kLogPiece, wanted);
    records.skipped = reading.skipped;
    records.unknown = reading.unknown_details;
    LogOns lines;
    // The reference for the same wanted kinds: the general line reader, with the log given as a
    // single piece so that no line is split. AtStart() follows the last piece, and both counts are
    // taken after it.
    CallerLogParser parser(Into(lines), ReadCallerLogLine, nullptr, wanted);
    parser.AddEarlier(log);
    parser.AtStart();
    lines.skipped = parser.Skipped();
    lines.unknown = parser.UnknownDetails();
    EXPECT_EQ(records, lines) << wanted;
    // When unknown details are not wanted they must not be counted either. The equality above
    // would also hold if both readers counted them.
    if ((wanted & DetailKind(Kind::kUnknown)) == 0) {
      EXPECT_EQ(records.unknown, 0) << wanted;
    }
  }

  // Every detail wanted: the calls as the general reading has them.
  const ParsedCallerLog general = ParseCallerLog(log, 1);
  LogOns every;
  CountingChannel channel(log);
  const CallerLogReading reading = ReadLogOnsNewestFirst(channel, Into(every), ReadCallerLogRecord);
  // The loop below uses one index for both lists, so a difference in length has to end the test
  // here.
  ASSERT_EQ(every.calls.size(), general.calls.size());
  EXPECT_GT(reading.unknown_details, 10);
  EXPECT_EQ(reading.unknown_details, general.unknown_details);
  for (size_t i = 0; i < general.calls.size(); ++i) {
    const Call& c = general.calls[i];
    // The log-ons of this log name no node and Into() leaves that as it is, hence 0 here and not
    // c.node.
    EXPECT_EQ(every.calls[i], CallText(c.date, c.time_on, 0, c.name, c.minutes) + " " +
                                  std::to_string(static_cast<int>(c.end)) + " | " +
                                  ActivityText(c.activity));
  }
}

// The built program on a board whose node 1 logs every kind of line, against the counts
// that the general reading of the same log makes.
class StatsOfEveryKindOfLine : public ::testing::Test {
 protected:
  // The members, log_ among them, are initialised before this body runs, so the log is complete
  // when it is written to node 1's file.
  StatsOfEveryKindOfLine() : board_(1) {
    board::AppendFile(board_.board, testing::WhoBoard::CallerLog(1), log_);
    env_ = board_.board.Environment("C:\\KESTREL");
  }

  // Runs with whatever env_ holds at that moment; the test changes it for a single run and then
  // puts it back.
  testing::ProcessResult Stats(std::vector<std::string> args) {
    args.insert(args.begin(), {KESTREL_BINARY, "stats"});
    return testing::RunProcess(args, env_, board_.root.string());
  }

  // The heading, the note and the busiest callers that the general reading makes.
  struct Caller {
    std::string label;  // the name as first counted
    int64_t calls = 0;
  };
  // Filled by FromTheGeneralReading() in the program's own wording, so the test can compare text
  // with text.
  struct Expected {
    std::string heading, note;
    std::map<std::string, Caller> callers;  // by upper-case name
  };
  Expected FromTheGeneralReading(CallDate since, const std::vector<std::string>& hidden) {
    // Reads the file on the board and not log_, so the expectation rests on the same bytes the
    // program reads.
    CountingChannel channel(board_.board.ReadFile(testing::WhoBoard::CallerLog(1)));
    Expected e;
    int64_t calls = 0, minutes = 0;
    std::optional<CallDate> first, last;
    const int64_t skipped = ReadCallsNewestFirst(channel, 1, [&](const Call& c) {
                              // Tested before the hidden names, so a hidden caller's call can end
                              // the reading too. A hidden call within the period returns true
                              // below: it is left out of the sums, but the reading goes on.
                              if (c.date < since) return false;
                              std::string key = c.name;
                              std::transform(key.begin(), key.end(), key.begin(), ::toupper);
                              if (std::count(hidden.begin(), hidden.end(), key) > 0) return true;
                              ++calls;
                              // A negative number of minutes adds nothing to the sum.
                              minutes += std::max(c.minutes, 0);
                              Caller& caller = e.callers[key];
                              // With calls coming newest first, the spelling kept is the one of
                              // the caller's newest call.
                              if (caller.calls++ == 0) caller.label = c.name;
                              // The first call met is the newest and gives the end of the period.
                              // The line after it overwrites the start each time, so the oldest
                              // call counted remains.
                              if (!last) last = c.date;
                              first = c.date;
                              return true;
                            }).skipped;
    // Needs at least one call counted: with none, both dates would be empty and must not be
    // dereferenced.
    e.heading = "Calls from " + DateText(*first) + " to " + DateText(*last) + ": " +
                std::to_string(calls) + " calls, " + std::to_string(minutes) + " minutes\n";
    e.note = "node 1: caller log C:\\PCB\\MAIN\\CALLER1: " + std::to_string(skipped) +
             " lines not understood, skipped\n";
    return e;
  }

  testing::WhoBoard board_;
  // Begins with two rules in a row, because EveryKindOfLine() starts with one itself.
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
    // A copy to go back to, so that one case's variables, such as KESTREL_HIDE, do not reach the
    // next.
    const std::vector<std::string> env = env_;
    env_.insert(env_.end(), c.env.begin(), c.env.end());
    const testing::ProcessResult r = Stats(c.args);
    env_ = env;
    // Made afresh for each case, as the day and the hidden names change the sums, the period and
    // possibly the count of skipped lines.
    const Expected e = FromTheGeneralReading(c.since, c.hidden);
    const std::string said = ::testing::PrintToString(c.args);
    ASSERT_EQ(r.status, 0) << said << r.err;
    // Takes the first line with its LF. If the output has no LF, npos + 1 wraps to 0 and the empty
    // text fails the comparison. A hidden caller who was counted after all would show in these
    // totals.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), e.heading) << said;
    EXPECT_THAT(r.err, HasSubstr(e.note)) << said;
    for (const auto& [key, caller] : e.callers) {
      // One entry a caller whatever the case of the name or the node.
      std::string label;
      // The label goes into a regular expression, where parentheses would form a group: BOB (JR)
      // SMITH becomes BOB \(JR\) SMITH.
      for (char ch : caller.label) label += std::string(ch == '(' || ch == ')' ? "\\" : "") + ch;
      // The LF and two blanks tie the name to the start of its row, and the blank after the number
      // keeps an expected 16 from matching 160.
      EXPECT_THAT(r.out, ::testing::ContainsRegex("\n  " + label + " +" +
                                                  std::to_string(caller.calls) + " "))
          << said << " " << key;
    }
  }
}

}  // namespace
}  // namespace nodlog::kestrel
