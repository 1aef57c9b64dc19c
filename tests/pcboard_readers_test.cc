// PCBoard's files as the who-called run reads them, through whole runs on the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "frame/main_sequence.h"
#include "messages/message_text.h"
#include "support/strings.h"
#include "who_board_fixture.h"
#include "wholog/who_called_run.h"

namespace nodlog::testing {
namespace {

using std::string_literals::operator""s;

const std::string kEmpty1994 = "\xCA\x07"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;

// The log-off line of the bulletin, without its leading codes and bar.
std::string LogOffText(const std::string& time_off, const std::string& minutes) {
  return "           Time off : " + time_off + std::string(20, ' ') + "Min used : " + minutes +
         "@POS:79@";
}

TEST(PcboardReadersTest, SuffixLineIsGluedToTheCallerLogPathOnlyWhenAboveZero) {
  struct Case {
    const char* suffix;
    const char* time_off;  // CALLER says 14:50, CALLER3 says 15:10
  } cases[] = {{"0", "14:50"}, {"", "14:50"}, {"ABC", "14:50"}, {"-2", "14:50"}, {"3", "15:10"}};
  for (const auto& c : cases) {
    WhoBoard b(3);
    board::PcboardDat dat;
    dat.users_path = WhoBoard::kUsersPath;
    dat.caller_log_path = "  C:\\PCB\\MAIN\\CALLER  ";  // lines are trimmed
    dat.caller_log_suffix = c.suffix;
    board::WritePcboardDat(b.board, WhoBoard::NodeDir(3), dat);
    b.LogOn(3, 2);
    ASSERT_EQ(b.Run("3:ON"), 0) << c.suffix;
    b.board.WriteFile(
        "C:\\PCB\\MAIN\\CALLER",
        board::CallerLogRule() + board::CallerLogOff("03-06-94", "14:50", "JOHN DOE", 15));
    b.board.WriteFile(
        "C:\\PCB\\MAIN\\CALLER3",
        board::CallerLogRule() + board::CallerLogOff("03-06-94", "15:10", "JOHN DOE", 35));
    ASSERT_EQ(b.Run("3:OFF"), 0) << c.suffix;
    const std::string minutes = std::string(c.time_off) == "14:50" ? "15 " : "35 ";
    EXPECT_NE(b.Bulletin(3).find(LogOffText(c.time_off, minutes)), std::string::npos) << c.suffix;
  }
}

TEST(PcboardReadersTest, ExcludedNamesMatchWholeAndExactCaseOnly) {
  struct Case {
    const char* name;
    bool excluded;
  } cases[] = {
      {"MARTIN GLOVE", true},   // padded to 25 in PCBOARD.SYS
      {"  ALBERT KROM", true},  // trimmed at both ends
      {"Martin Glove", false}, {"MARTIN  GLOVE", false}, {"ALBERT KROMM", false},
  };
  for (const auto& c : cases) {
    WhoBoard b(3);
    b.LogOn(2, 2, "14:35", "14400", c.name);
    EXPECT_EQ(b.Run("2:ON"), 0) << c.name;
    EXPECT_EQ(b.board.Exists(WhoBoard::BulletinFile(2)), !c.excluded) << c.name;
    EXPECT_EQ(b.WhoDat().substr(69, 69) == kEmpty1994, c.excluded) << c.name;
  }
}

// KESTREL_HIDE sets the excluded names; unset, the built-in two stay.
TEST(PcboardReadersTest, TheExcludedNamesAreASetting) {
  struct Case {
    std::vector<std::string> hide;  // KESTREL_HIDE=... strings added to the environment
    const char* name;
    bool excluded;
  } cases[] = {
      {{}, "MARTIN GLOVE", true},
      {{}, "JOHN DOE", false},
      {{"KESTREL_HIDE="}, "MARTIN GLOVE", false},
      {{"KESTREL_HIDE="}, "ALBERT KROM", false},
      {{"KESTREL_HIDE=JOHN DOE;TEST USER"}, "JOHN DOE", true},
      {{"KESTREL_HIDE=JOHN DOE;TEST USER"}, "TEST USER", true},
      {{"KESTREL_HIDE=JOHN DOE;TEST USER"}, "MARTIN GLOVE", false},
      {{"KESTREL_HIDE= ;;  JOHN DOE ;"}, "JOHN DOE", true},  // entries trimmed, empty dropped
      {{"KESTREL_HIDE=john doe"}, "JOHN DOE", false},        // exact case
      {{"KESTREL_HIDE=JOHN"}, "JOHN DOE", false},            // whole names
      {{"KESTREL_HIDE=JOHN DOE", "KESTREL_HIDE="}, "JOHN DOE", true},  // the first counts
      {{"kestrel_hide=JOHN DOE"}, "JOHN DOE", false},
  };
  for (const auto& c : cases) {
    const std::string what = ::testing::PrintToString(c.hide) + " " + c.name;
    WhoBoard b(3);
    b.LogOn(2, 2, "14:35", "14400", c.name);
    FakePlatform p;
    b.Prepare(p, "2:ON");
    p.environment.insert(p.environment.end(), c.hide.begin(), c.hide.end());
    EXPECT_EQ(RunProgram(p, {WhoCalledRun, SyntaxScreen}), 0) << what;
    EXPECT_EQ(b.board.Exists(WhoBoard::BulletinFile(2)), !c.excluded) << what;
    EXPECT_EQ(b.WhoDat().substr(69, 69) == kEmpty1994, c.excluded) << what;
  }
}

// No empty name is ever excluded: on a log-off the name from PCBOARD.SYS is empty.
TEST(PcboardReadersTest, ALogOffIsNotEndedByAnEmptyEntry) {
  WhoBoard b(3);
  b.LogOn(2, 2);
  ASSERT_EQ(b.Run("2:ON"), 0);
  b.LogOff(2, 2, "14:50", 15);
  FakePlatform off;
  b.Prepare(off, "2:OFF");
  off.environment.push_back("KESTREL_HIDE=;  ;");
  ASSERT_EQ(RunProgram(off, {WhoCalledRun, SyntaxScreen}), 0);
  EXPECT_NE(b.Bulletin(2).find(LogOffText("14:50", "15 ")), std::string::npos);
}

TEST(PcboardReadersTest, AnExcludedNameStoredInWhoDatEndsEitherAction) {
  for (const char* action : {"ON", "OFF"}) {
    WhoBoard b(3);
    const std::string stored = "\x41\x00"s + std::string(10, '\0') + "  ALBERT KROM" +
                               std::string(12, ' ') + std::string(24, ' ') + "\x0A" + "2400 " +
                               "\x91\x01"s;
    b.board.WriteFile("C:\\KESTREL\\Who.dat", kEmpty1994 + stored + kEmpty1994);
    b.LogOn(2, 2);
    b.LogOff(2, 2);
    EXPECT_EQ(b.Run(std::string("2:") + action), 0) << action;
    EXPECT_EQ(b.WhoDat(), kEmpty1994 + stored + kEmpty1994) << action;
    EXPECT_FALSE(b.board.Exists(WhoBoard::BulletinFile(2))) << action;
  }
}

TEST(PcboardReadersTest, CallerLogGivesTimeOffAndMinutesUsed) {
  const std::string named = "03-06-94 (14:50) JOHN DOE Off Normally";
  struct Case {
    std::string named;                // record N - 1
    std::vector<std::string> before;  // the records before it, oldest first
    std::string expected;
  } cases[] = {
      {named, {"      Minutes Used: 15"}, LogOffText("14:50", "15 ")},
      // The leading "(" is skipped, so nothing stands between it and the next.
      {"(14:35) JOHN DOE Off Normally", {"      Minutes Used: 7"}, LogOffText("     ", " 7 ")},
      {"JOHN DOE (9:5) (x)", {"Minutes Used:12: more"}, LogOffText("9:5  ", "12 ")},
      // Minutes of three digits and more are written whole, fewer as the field cuts them.
      {named, {"      Minutes Used: 5"}, LogOffText("14:50", " 5 ")},
      {named, {"      Minutes Used: 99"}, LogOffText("14:50", "99 ")},
      {named, {"      Minutes Used: 100"}, LogOffText("14:50", "100")},
      {named, {"      Minutes Used: 245"}, LogOffText("14:50", "245")},
      {named, {"      Minutes Used: 1440"}, LogOffText("14:50", "1440")},
      {named, {"      Minutes Used: 1440 (all day)"}, LogOffText("14:50", "14 ")},
      // Other lines of the same call between the minutes and the log-off.
      {named,
       {"      Minutes Used: 15", "      Downloaded: FILE.ZIP", "      Read Mail"},
       LogOffText("14:50", "15 ")},
      {named,
       {"      Minutes Used: 30", "      Minutes Used: 15", "      GA"},
       LogOffText("14:50", "15 ")},
      // None in the call: the search stops at the call's rule and the minutes stay blank.
      {named,
       {std::string(62, '*'), "      Minutes Used: 15", std::string(62, '*'), "      GA"},
       LogOffText("14:50", "   ")},
      {named, {"      GA"}, LogOffText("14:50", "   ")},
      // Not the caller: TimeOff and MinutesUsed are never set and are written as blanks.
      {"03-06-94 (14:50) JANE ROE Off Normally",
       {"      Minutes Used: 15"},
       LogOffText("     ", "   ")},
      {"03-06-94 (14:50) john doe Off Normally",
       {"      Minutes Used: 15"},
       LogOffText("     ", "   ")},
  };
  for (const auto& c : cases) {
    WhoBoard b(3);
    b.LogOn(2, 2);
    ASSERT_EQ(b.Run("2:ON"), 0);
    std::string records;
    for (const std::string& r : c.before) records += board::CallerLogRecord(r);
    board::AppendFile(b.board, WhoBoard::CallerLog(2),
                      records + board::CallerLogRecord(c.named) + board::CallerLogRule());
    ASSERT_EQ(b.Run("2:OFF"), 0) << c.named;
    EXPECT_NE(b.Bulletin(2).find(c.expected), std::string::npos)
        << c.named << " after " << ::testing::PrintToString(c.before) << "\n"
        << b.Bulletin(2);
  }
}

// PCBOARD.SYS and the USERS record laid out by hand at their byte offsets, independent of the
// readers' own constants.
TEST(PcboardReadersTest, FieldsAreReadAtTheirByteOffsets) {
  WhoBoard b(3);
  b.LogOn(2, 2);
  std::string sys(128, '#');
  sys.replace(18, 5, "28800");
  sys.replace(23, 2, "\x03\x00"s);  // USERS record 3
  sys.replace(56, 5, "07:45");
  sys.replace(84, 25, "  KIM LEE                ");
  b.board.WriteFile(WhoBoard::NodeDir(2) + "\\PCBOARD.SYS", sys);
  std::string user(400, '#');
  user.replace(0, 25, "KIM LEE                  ");
  user.replace(25, 24, "AKRON, OH               ");
  user[107] = '\x2A';
  std::string users = b.board.ReadFile(WhoBoard::kUsersPath);
  users.replace(800, 400, user);
  b.board.WriteFile(WhoBoard::kUsersPath, users);
  ASSERT_EQ(b.Run("2:ON"), 0);
  EXPECT_EQ(b.WhoDat().substr(69, 69), "\x41\x00"s + std::string(10, '\0') +
                                           "KIM LEE                  AKRON, OH               "
                                           "\x2A"
                                           "28800"
                                           "\x21\x03"s);  // 801
  EXPECT_NE(b.Bulletin(2).find(" KIM LEE                  AKRON, OH                07:45   28800"
                               "   42 @POS:79@"),
            std::string::npos);
}

// PCBoard may be writing the log's next line: a partial last record is not counted, so the
// caller is still found in the next-to-last whole one.
TEST(PcboardReadersTest, APartialLastCallerLogRecordIsNotCounted) {
  WhoBoard b(3);
  b.LogOn(2, 2);
  ASSERT_EQ(b.Run("2:ON"), 0);
  b.LogOff(2, 2, "14:50", 15);
  board::AppendFile(b.board, WhoBoard::CallerLog(2), "03-06-94 (15:02) JA");
  ASSERT_EQ(b.Run("2:OFF"), 0);
  EXPECT_NE(b.Bulletin(2).find(LogOffText("14:50", "15 ")), std::string::npos) << b.Bulletin(2);
}

TEST(PcboardReadersTest, MissingPcboardFilesShowTheScreenAndEndWithFive) {
  struct Case {
    const char* remove;
    const char* action;
    const char* line;
  } cases[] = {
      {"C:\\PCB\\NODE2\\PCBOARD.DAT", "ON", "  C:\\PCB\\NODE2\\PCBOARD.DAT was not found."},
      {"C:\\PCB\\NODE2\\PCBOARD.SYS", "ON", "  C:\\PCB\\NODE2\\PCBOARD.SYS was not found."},
      {"C:\\PCB\\NODE2\\PCBOARD.SYS", "OFF", "  C:\\PCB\\NODE2\\PCBOARD.SYS was not found."},
      {"C:\\PCB\\MAIN\\USERS", "ON", "  C:\\PCB\\MAIN\\USERS was not found."},
  };
  for (const auto& c : cases) {
    WhoBoard b(3);
    b.LogOn(2, 2);
    b.LogOff(2, 2);
    std::filesystem::remove(b.board.Host(c.remove));
    FakePlatform p;
    EXPECT_EQ(b.Run(p, std::string("2:") + c.action), 5) << c.remove;
    EXPECT_EQ(p.screen.RowText(1), FitField(DefaultMessages().at(102), 80));
    EXPECT_EQ(p.screen.RowText(2), FitField(c.line, 80)) << c.remove;
    EXPECT_EQ(p.screen.At(2, 1).attr, 0x0F);
    ASSERT_EQ(p.tones.size(), 2u);
    EXPECT_EQ(p.tones[0].frequency, 1500);
    EXPECT_EQ(p.tones[0].ticks, 20);
    EXPECT_EQ(p.tones[1].frequency, 1000);
    EXPECT_EQ(p.tones[1].ticks, 10);
    // 16 ticks after each tone and 16 more at the end.
    EXPECT_GE(p.tones[1].at - p.tones[0].at, 20 + 15);
    EXPECT_GE(p.now - p.tones[1].at, 10 + 15 + 15);
    EXPECT_FALSE(b.board.Exists(WhoBoard::BulletinFile(2)));
    EXPECT_EQ(b.WhoDat(), kEmpty1994 + kEmpty1994 + kEmpty1994);
  }
}

TEST(PcboardReadersTest, ShortFilesAreFailuresForTheTrap) {
  struct Case {
    const char* what;
    const char* action;
    int status;
  } cases[] = {
      {"PCBOARD.DAT of 99 lines", "ON", 62},
      {"an empty caller log", "OFF", 63},
      {"a caller log of one record", "OFF", 63},
      {"a caller log of two records that names the caller", "OFF", 63},
      // Opened without being created: PCBoard's directory gets no empty log.
      {"no caller log at all", "OFF", 53},
  };
  for (const auto& c : cases) {
    const std::string what = c.what;
    WhoBoard b(3);
    b.LogOn(2, 2);
    ASSERT_EQ(b.Run("2:ON"), 0);
    const std::string log = WhoBoard::CallerLog(2);
    if (what.starts_with("PCBOARD.DAT")) {
      board::PcboardDat dat;
      dat.users_path = WhoBoard::kUsersPath;
      dat.caller_log_path = WhoBoard::kCallerLogPath;
      dat.line_count = 99;
      board::WritePcboardDat(b.board, WhoBoard::NodeDir(2), dat);
    } else if (what == "an empty caller log") {
      b.board.WriteFile(log, "");
    } else if (what.ends_with("one record")) {
      b.board.WriteFile(log, board::CallerLogRule());
    } else if (what.ends_with("names the caller")) {
      b.board.WriteFile(log, board::CallerLogRecord("03-06-94 (14:50) JOHN DOE Off Normally") +
                                 board::CallerLogRule());
    } else {
      std::filesystem::remove(b.board.Host(log));
    }
    const std::string before = b.WhoDat();
    const bool had_log = b.board.Exists(log);
    EXPECT_EQ(b.Run(std::string("2:") + c.action), c.status) << c.what;
    EXPECT_EQ(b.WhoDat(), before) << c.what;
    EXPECT_EQ(b.board.Exists(log), had_log) << c.what;
  }
}

}  // namespace
}  // namespace nodlog::testing
