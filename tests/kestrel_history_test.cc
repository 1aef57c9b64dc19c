// kestrel callers and kestrel stats, run as the built program on boards whose caller logs
// the board builder wrote as PCBoard does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "headless_chromium.h"
#include "kestrel/views/svg_chart.h"
#include "platform_temp_tree.h"
#include "process.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WhoBoard;

// Two days on three nodes. Node 1: the sysop, then JOHN DOE twice (the second call lost its
// carrier); node 2: JANE ROE, then BOB SMITH, still on line; node 3: nobody.
class HistoryTest : public ::testing::Test {
 protected:
  HistoryTest() : board_(3) {
    env_ = board_.board.Environment("C:\\KESTREL");
    board_.LogOn(1, 1, "09:00");
    board_.LogOff(1, 1, "09:20", 20);
    board_.LogOn(1, 2, "14:35");
    board_.LogOff(1, 2, "14:50", 15);
    board_.LogOn(2, 3, "15:02", "2400");
    board_.LogOff(2, 3, "15:09", 7);
    board_.date8 = "03-07-94";
    board_.LogOn(1, 2, "08:00");
    board::AppendFile(board_.board, WhoBoard::CallerLog(1),
                      board::CallerLogRecord("      Minutes Used: 30") +
                          board::CallerLogRecord("03-07-94 (08:30) JOHN DOE Carrier Lost") +
                          board::CallerLogRule());
    board_.LogOn(2, 4, "10:00", "28800");
  }

  ProcessResult Kestrel(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KESTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, env_, board_.root.string());
  }

  // The calls of `kestrel callers --json ARGS` as "NAME@NODE", newest first.
  std::vector<std::string> Listed(std::vector<std::string> args) {
    args.insert(args.begin(), {"callers", "--json"});
    ProcessResult r = Kestrel(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> calls;
    size_t start = 0;
    for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
      auto j = nlohmann::json::parse(r.out.substr(start, end - start));
      calls.push_back(j["name"].get<std::string>() + "@" + std::to_string(j["node"].get<int>()));
    }
    return calls;
  }

  WhoBoard board_;
  std::vector<std::string> env_;
};

TEST_F(HistoryTest, CallersNewestFirstOnEveryNode) {
  ProcessResult r = Kestrel({"callers"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Date        On     Off     Min  Node  Name                      City"
            "                     Speed  Did\n"
            "03-07-1994  10:00  -               2  BOB SMITH                 AUSTIN, TX"
            "               28800       on line\n"
            "03-07-1994  08:00  08:30    30     1  JOHN DOE                  SPRINGFIELD, IL"
            "          14400       Carrier Lost\n"
            "03-06-1994  15:02  15:09     7     2  JANE ROE                  DAYTON, OH"
            "               2400\n"
            "03-06-1994  14:35  14:50    15     1  JOHN DOE                  SPRINGFIELD, IL"
            "          14400\n");
}

// What a caller wrote never reaches the terminal raw: in text and CSV a control byte shows as
// the PC's glyph for it, in JSON as an escape (DEL too, which JSON lets stand).
TEST_F(HistoryTest, CallerTextNeverReachesTheTerminalRaw) {
  board_.LogOn(3, 2, "11:00", "14400", "EVIL\x1b]0;OWNED\x07\x7f");
  for (const char* form : {"", "--csv", "--json"}) {
    std::vector<std::string> args = {"callers", "--node", "3"};
    if (*form != '\0') args.push_back(form);
    ProcessResult r = Kestrel(args);
    ASSERT_EQ(r.status, 0) << form << r.err;
    for (char c : r.out) {
      EXPECT_TRUE(c == '\n' || c == '\r' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f))
          << form << ": byte " << static_cast<int>(c);
    }
    if (std::string(form) == "--json") {
      EXPECT_THAT(r.out, HasSubstr(R"("name":"EVIL\u001b]0;OWNED\u0007\u007f")"));
    } else {
      EXPECT_THAT(r.out, HasSubstr("EVIL\u2190]0;OWNED\u2022\u2302")) << form;
    }
  }
}

TEST_F(HistoryTest, CallersChosenByTheOptions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> calls;
  } cases[] = {
      {{}, {"BOB SMITH@2", "JOHN DOE@1", "JANE ROE@2", "JOHN DOE@1"}},
      {{"--last", "2"}, {"BOB SMITH@2", "JOHN DOE@1"}},
      // A leading zero is decimal, as a sysop means it (not octal: 08 would be no number).
      {{"--last", "08"}, {"BOB SMITH@2", "JOHN DOE@1", "JANE ROE@2", "JOHN DOE@1"}},
      {{"--node", "1"}, {"JOHN DOE@1", "JOHN DOE@1"}},
      {{"--node", "3"}, {}},
      {{"--since", "03-07-1994"}, {"BOB SMITH@2", "JOHN DOE@1"}},
      // The caller log's own form of a day.
      {{"--since", "03-07-94"}, {"BOB SMITH@2", "JOHN DOE@1"}},
      {{"--until", "03-06-94", "--last", "1"}, {"JANE ROE@2"}},
      // The board's days lie long before the host's today.
      {{"--since", "yesterday"}, {}},
      {{"--until", "today", "--last", "1"}, {"BOB SMITH@2"}},
      {{"--since", "1994-03-07", "--last", "1"}, {"BOB SMITH@2"}},
      {{"--until", "03-06-1994"}, {"JANE ROE@2", "JOHN DOE@1"}},
      {{"--since", "1994-03-06", "--until", "1994-03-06", "--last", "1"}, {"JANE ROE@2"}},
      {{"--hide", "john doe", "--hide", "BOB SMITH"}, {"JANE ROE@2"}},
      {{"--sysop"}, {"BOB SMITH@2", "JOHN DOE@1", "JANE ROE@2", "JOHN DOE@1", "SYSOP@1"}},
      {{"--sysop", "--hide", "sysop"}, {"BOB SMITH@2", "JOHN DOE@1", "JANE ROE@2", "JOHN DOE@1"}},
  };
  for (const auto& c : cases) {
    std::string said;
    for (const auto& a : c.args) said += a + " ";
    EXPECT_THAT(Listed(c.args), ElementsAreArray(c.calls)) << said;
  }
}

TEST_F(HistoryTest, CallersNodlogNeverListsAreLeftOut) {
  env_.push_back("KESTREL_HIDE=JANE ROE;bob smith");  // exact case, as nodlog compares
  EXPECT_THAT(Listed({}), ElementsAre("BOB SMITH@2", "JOHN DOE@1", "JOHN DOE@1"));
  env_.back() = "KESTREL_HIDE=";
  EXPECT_THAT(Listed({}), ElementsAre("BOB SMITH@2", "JOHN DOE@1", "JANE ROE@2", "JOHN DOE@1"));
}

// Newer PCBoards write the node after the time: the name after it is the caller's for every
// rule that goes by names, and the field is the call's node.
TEST_F(HistoryTest, LogOnLinesWithTheNodeField) {
  board::AppendFile(
      board_.board, WhoBoard::CallerLog(3),
      board::CallerLogRecord("03-07-94 (11:00) (3) SYSOP (14400E) (G) HOME") +
          board::CallerLogRecord("03-07-94 (11:10) (3) SYSOP Off Normally") +
          board::CallerLogRule() +
          board::CallerLogRecord("03-07-94 (12:00) (3) JOHN DOE (14400E) (G) SPRINGFIELD, IL") +
          board::CallerLogRecord("      Minutes Used: 5") +
          board::CallerLogRecord("03-07-94 (12:05) (3) JOHN DOE Off Normally") +
          board::CallerLogRule() +
          board::CallerLogRecord("03-07-94 (12:30) (3) JANE ROE (2400) (G) DAYTON, OH") +
          board::CallerLogRecord("03-07-94 (12:31) (3) JANE ROE Off Normally") +
          board::CallerLogRule());
  EXPECT_THAT(Listed({"--node", "3"}), ElementsAre("JANE ROE@3", "JOHN DOE@3"));
  EXPECT_THAT(Listed({"--node", "3", "--sysop"}),
              ElementsAre("JANE ROE@3", "JOHN DOE@3", "SYSOP@3"));
  EXPECT_THAT(Listed({"--node", "3", "--hide", "john doe"}), ElementsAre("JANE ROE@3"));
  env_.push_back("KESTREL_HIDE=JANE ROE");
  EXPECT_THAT(Listed({"--node", "3"}), ElementsAre("JOHN DOE@3"));

  ProcessResult r = Kestrel({"callers", "--node", "3", "--last", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out,
              HasSubstr("     3  JOHN DOE                  SPRINGFIELD, IL          14400E\n"));
  // One caller is one entry of the busiest, whatever the node; the node's own calls count.
  r = Kestrel({"stats", "--node", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\n  node 3     1       5 min"));
  EXPECT_THAT(r.out, HasSubstr("\n  JOHN DOE     1       5 min"));
  EXPECT_THAT(r.out, Not(HasSubstr("(3)")));

  // Numbers wider than their columns widen them: they never run together.
  board::AppendFile(
      board_.board, WhoBoard::CallerLog(3),
      board::CallerLogRecord("03-07-94 (13:00) (3) JOHN DOE (14400E) (G) SPRINGFIELD, IL") +
          board::CallerLogRecord("      Minutes Used: 123456789") +
          board::CallerLogRecord("03-07-94 (13:05) (3) JOHN DOE Off Normally"));
  r = Kestrel({"stats", "--node", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\n  node 3     2  123456794 min"));
}

// What a command line gets wrong is said in words naming the option, exit status 2.
TEST_F(HistoryTest, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"callers", "--last", "0"},
       "kestrel callers: --last: must be a whole number from 1 to 1000000 (kestrel callers "
       "--help)\n"},
      {{"callers", "--last", "-3"},
       "kestrel callers: --last: must be a whole number from 1 to 1000000 (kestrel callers "
       "--help)\n"},
      {{"callers", "--last", "1000001"},
       "kestrel callers: --last: must be a whole number from 1 to 1000000 (kestrel callers "
       "--help)\n"},
      {{"callers", "--since", "03-08-1994", "--until", "1994-03-07"},
       "kestrel callers: --since 03-08-1994 is after --until 03-07-1994: no day is in that range "
       "(kestrel callers --help)\n"},
      {{"stats", "--since", "03-08-1994", "--until", "03-07-1994"},
       "kestrel stats: --since 03-08-1994 is after --until 03-07-1994: no day is in that range "
       "(kestrel stats --help)\n"},
  };
  for (const auto& c : cases) {
    ProcessResult r = Kestrel(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1] << " " << c.args[2];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Kestrel({"callers", "--last", "1000000"}).status, 0);
}

TEST_F(HistoryTest, CallersAsCsv) {
  // Cities with a comma and a name with quotes: quoted, the quotes doubled.
  board_.LogOn(3, 4, "11:00", "9600", "SAY \"HI\"");
  ProcessResult r = Kestrel({"callers", "--csv", "--last", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "date,time_on,time_off,minutes,node,name,city,speed,end,end_text,ended,connect,"
      "caller_number,security,conferences,downloads,download_bytes,uploads,upload_bytes,doors,"
      "messages,comments,lines_not_understood\r\n"
      "1994-03-07,11:00,,,3,\"SAY \"\"HI\"\"\",\"AUSTIN, TX\",9600,on_line,,on_line,,,,,,,,,,0,0,"
      "0\r\n"
      "1994-03-07,10:00,,,2,BOB SMITH,\"AUSTIN, TX\",28800,on_line,,on_line,,,,,,,,,,0,0,0\r\n"
      "1994-03-07,08:00,08:30,30,1,JOHN DOE,\"SPRINGFIELD, IL\",14400,other,Carrier Lost,"
      "carrier_lost,,,,,,,,,,0,0,0\r\n");
  EXPECT_EQ(Kestrel({"callers", "--csv", "--json"}).status, 2);
}

TEST_F(HistoryTest, YearsOfTwoDigitsSortAcrossTheCentury) {
  board_.date8 = "01-01-00";
  board_.LogOn(3, 3, "00:05");  // written first, into node 3's log
  board_.date8 = "12-31-99";
  board_.LogOn(1, 4, "23:55");  // the day before, into node 1's
  EXPECT_THAT(Listed({"--last", "3"}), ElementsAre("JANE ROE@3", "BOB SMITH@1", "BOB SMITH@2"));
  EXPECT_THAT(Listed({"--since", "2000-01-01"}), ElementsAre("JANE ROE@3"));
}

TEST_F(HistoryTest, CallersAsJson) {
  ProcessResult r = Kestrel({"callers", "--json", "--last", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The board's logs have no detail lines but the minutes.
  const std::string kNoActivity =
      "{\"connect\":null,\"caller_number\":null,\"security\":null,\"conferences\":[],"
      "\"downloads\":[],\"uploads\":[],\"batches\":[],\"doors\":[],\"messages\":0,"
      "\"comments\":0,\"ended_by\":null,\"lines_not_understood\":0}";
  EXPECT_EQ(
      r.out,
      "{\"date\":\"1994-03-07\",\"time_on\":\"10:00\",\"time_off\":null,\"minutes\":null,"
      "\"node\":2,\"name\":\"BOB SMITH\",\"city\":\"AUSTIN, TX\",\"speed\":\"28800\","
      "\"end\":\"on_line\",\"ended\":\"on_line\",\"activity\":" +
          kNoActivity +
          "}\n"
          "{\"date\":\"1994-03-07\",\"time_on\":\"08:00\",\"time_off\":\"08:30\",\"minutes\":30,"
          "\"node\":1,\"name\":\"JOHN DOE\",\"city\":\"SPRINGFIELD, IL\",\"speed\":\"14400\","
          "\"end\":\"other\",\"end_text\":\"Carrier Lost\",\"ended\":\"carrier_lost\","
          "\"activity\":" +
          std::string(kNoActivity)
              .replace(kNoActivity.find("\"ended_by\":null"), 15, "\"ended_by\":\"carrier_lost\"") +
          "}\n");
}

TEST_F(HistoryTest, CallersAsAPage) {
  // A name that HTML would take for markup, in code page 437.
  board_.LogOn(3, 4, "11:00", "9600", "<B>J\x94RG & CO");
  const std::string page = (board_.root / "callers.html").string();
  ProcessResult r = Kestrel({"callers", "--html", page});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string html = [&] {
    std::ifstream in(page, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  EXPECT_THAT(html, HasSubstr("<td>&lt;B&gt;JöRG &amp; CO</td>"));
  EXPECT_THAT(html, HasSubstr("<td>Carrier Lost</td>"));
  EXPECT_THAT(html, Not(HasSubstr("<B>")));
  // Hidden by the name as a sysop types it, in UTF-8.
  EXPECT_THAT(Listed({"--node", "3", "--hide", "<b>jörg & co"}), ::testing::IsEmpty());
  // No cell wraps, dates included.
  EXPECT_THAT(html, HasSubstr("white-space: nowrap;"));
  EXPECT_THAT(html, HasSubstr("<h1>Last callers</h1>"));

  // The board's name: --title, else KESTREL_TITLE.
  env_.push_back("KESTREL_TITLE=The Grid & Co");
  for (const auto& [args, heading] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"callers", "--html", page}, "The Grid &amp; Co: Last callers"},
           {{"callers", "--html", page, "--title", "Byte <Barn>"},
            "Byte &lt;Barn&gt;: Last callers"},
           {{"stats", "--html", page}, "The Grid &amp; Co: The board at a glance"}}) {
    ASSERT_EQ(Kestrel(args).status, 0);
    std::ifstream in(page, std::ios::binary);
    const std::string titled(std::istreambuf_iterator<char>(in), {});
    EXPECT_THAT(titled, HasSubstr("<title>" + heading + "</title>")) << args.back();
    EXPECT_THAT(titled, HasSubstr("<h1>" + heading + "</h1>")) << args.back();
  }
}

TEST_F(HistoryTest, WhatIsWrongIsSaidAndTheRestShown) {
  // Lines no caller log holds, in node 2's log: skipped, counted, the calls still there.
  board::AppendFile(board_.board, WhoBoard::CallerLog(2),
                    board::CallerLogRecord("random text") + "\x1A\x1A\r\n");
  ProcessResult r = Kestrel({"callers", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("node 2: caller log C:\\PCB\\MAIN\\CALLER2: 2 lines not "
                               "understood, skipped"));
  EXPECT_EQ(Listed({}).size(), 4u);

  // Node 3's directory gone: said, status 1, the other nodes listed.
  std::filesystem::remove_all(board_.board.Host(WhoBoard::NodeDir(3)));
  r = Kestrel({"callers"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err,
              HasSubstr("kestrel callers: node 3: PCBoard directory C:\\PCB\\NODE3 (" +
                        board_.board.Host(WhoBoard::NodeDir(3)).string() + ") does not exist"));
  EXPECT_THAT(r.out, HasSubstr("BOB SMITH"));

  // Node 2's caller log gone.
  std::filesystem::remove(board_.board.Host(WhoBoard::CallerLog(2)));
  r = Kestrel({"callers", "--node", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("node 2: caller log C:\\PCB\\MAIN\\CALLER2"));
  EXPECT_THAT(r.err, HasSubstr("not found"));

  // A log on a drive that is not mapped, and one that is a directory.
  struct Case {
    const char* log;
    std::string said;
  } logs[] = {
      {"D:\\CALLER2",
       "node 2: caller log D:\\CALLER2: drive D: is not mapped (set KESTREL_DRIVE_D to its host "
       "directory)"},
      {"C:\\PCB",
       "node 2: caller log C:\\PCB (" + board_.board.Host("C:\\PCB").string() + ") is a directory"},
  };
  for (const auto& c : logs) {
    board::PcboardDat dat;
    dat.users_path = WhoBoard::kUsersPath;
    dat.caller_log_path = c.log;
    board::WritePcboardDat(board_.board, WhoBoard::NodeDir(2), dat);
    r = Kestrel({"callers", "--node", "2"});
    EXPECT_EQ(r.status, 1) << c.log;
    EXPECT_THAT(r.err, HasSubstr(c.said));
  }

  r = Kestrel({"callers", "--node", "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("node 4: Kestrel.cfg holds nodes 1 to 3"));

  for (const char* bad : {"13-01-1994", "02-30-94", "tomorrow"}) {
    r = Kestrel({"stats", "--since", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_THAT(r.err, HasSubstr(std::string(bad) + " is not a day")) << bad;
  }

  std::filesystem::remove(board_.board.Host(std::string(WhoBoard::kHome) + "Kestrel.cfg"));
  r = Kestrel({"stats"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Kestrel.cfg: not found"));
}

TEST_F(HistoryTest, NodesSharingOneLogAreReadOnce) {
  // Node 2's PCBOARD.DAT names node 1's log, as a board without the suffix line does.
  board::PcboardDat dat;
  dat.users_path = WhoBoard::kUsersPath;
  dat.caller_log_path = WhoBoard::kCallerLogPath;
  dat.caller_log_suffix = "1";
  board::WritePcboardDat(board_.board, WhoBoard::NodeDir(2), dat);
  ProcessResult r = Kestrel({"callers", "--json"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.err, HasSubstr("nodes 1, 2 share the caller log C:\\PCB\\MAIN\\CALLER1: its calls "
                               "are shown under node 1"));
  EXPECT_THAT(Listed({}), ElementsAre("JOHN DOE@1", "JOHN DOE@1"));
}

// Calls on node 3 that did things, as the board builder writes PCBoard's detail lines.
class ActivityTest : public HistoryTest {
 protected:
  ActivityTest() {
    namespace d = board::detail;
    board_.date8 = "03-07-94";
    const struct {
      const char* on;
      const char* off;
      int minutes;
      std::vector<std::string> details;
      bool lost;
    } calls[] = {
        {"11:00",
         "11:20",
         20,
         {d::Connect("CONNECT 14400/ARQ/V32"), d::CallerNumber(1061432), d::CallerSecurity(20),
          d::ConferenceJoined("Support", 1),
          d::Transfer(false, "SHOWFR11.ZIP", true, "Z", true, 1, 1800),
          d::Transfer(false, "PKZ204G.EXE", true, "Z", true, 0, 1600),
          d::Batch(false, 2, 250000, 1700), d::OpenedDoor("MAIL", "11:10"), d::BackFromDos("11:15"),
          "Message Left: #12"},
         false},
        {"12:00",
         "",
         0,
         {d::Connect("CONNECT 2400"), d::Transfer(true, "NEWGAME.ZIP", true, "Y", false, 3, 230),
          d::Transfer(false, "SHOWFR11.ZIP", false, "X", false, 9, 20),
          "Something PCBoard 15.4 wrote", std::string(d::kCarrierLost), "Minutes Used: 9"},
         true},
    };
    for (const auto& c : calls) {
      board_.LogOn(3, 3, c.on, c.lost ? "2400" : "14400");
      board::AppendFile(board_.board, WhoBoard::CallerLog(3), board::CallerLogDetails(c.details));
      if (c.lost) {
        board::AppendFile(board_.board, WhoBoard::CallerLog(3), board::CallerLogRule());
      } else {
        board_.LogOff(3, 3, c.off, c.minutes);
      }
    }
  }
};

TEST_F(ActivityTest, CallersCarryWhatEachCallDid) {
  ProcessResult r = Kestrel({"callers", "--json", "--node", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t lf = r.out.find('\n');
  ASSERT_NE(lf, std::string::npos);
  const auto lost = nlohmann::json::parse(r.out.substr(0, lf));
  const auto whole = nlohmann::json::parse(r.out.substr(lf + 1, r.out.find('\n', lf + 1) - lf - 1));
  EXPECT_EQ(lost["ended"], "carrier_lost");
  EXPECT_EQ(lost["activity"]["uploads"][0]["file"], "NEWGAME.ZIP");
  EXPECT_EQ(lost["activity"]["downloads"][0]["completed"], false);
  EXPECT_EQ(lost["activity"]["lines_not_understood"], 1);
  EXPECT_EQ(whole["ended"], "normal");
  EXPECT_EQ(whole["activity"]["connect"], "CONNECT 14400/ARQ/V32");
  EXPECT_EQ(whole["activity"]["caller_number"], 1061432);
  EXPECT_EQ(whole["activity"]["security"], 20);
  EXPECT_EQ(whole["activity"]["conferences"][0]["name"], "Support");
  EXPECT_EQ(whole["activity"]["downloads"].size(), 2u);
  EXPECT_EQ(whole["activity"]["batches"][0]["bytes"], 250000);
  EXPECT_EQ(whole["activity"]["doors"][0]["minutes"], 5);
  EXPECT_EQ(whole["activity"]["messages"], 1);

  r = Kestrel({"callers", "--node", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Date        On     Off     Min  Node  Name                      City"
            "                     Speed  Did\n"
            "03-07-1994  12:00  -         9     3  JANE ROE                  DAYTON, OH"
            "               2400   U    carrier lost\n"
            "03-07-1994  11:00  11:20    20     3  JANE ROE                  DAYTON, OH"
            "               14400   DMO\n");

  r = Kestrel({"callers", "--csv", "--node", "3", "--last", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\r\n1994-03-07,12:00,,9,3,JANE ROE,\"DAYTON, OH\",2400,none,,"
                               "carrier_lost,CONNECT 2400,,,,,,NEWGAME.ZIP,,,0,0,1\r\n"));
}

TEST_F(ActivityTest, StatsTellWhatCallsDid) {
  ProcessResult r = Kestrel({"stats", "--sysop"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Most downloaded files\n"
                               "  PKZ204G.EXE      1  ########################################\n"
                               "  SHOWFR11.ZIP     1  ########################################\n"));
  EXPECT_THAT(r.out, HasSubstr("Most uploaded files\n"
                               "  NEWGAME.ZIP     1  ########################################\n"));
  EXPECT_THAT(r.out,
              HasSubstr("Doors opened (times, minutes)\n"
                        "  MAIL     1       5 min  ########################################\n"));
  EXPECT_THAT(r.out, HasSubstr("Conferences joined\n"
                               "  Support (1)     1  ########################################\n"));
  // 1800 and 1600 at 14400, 230 at 2400 (the aborted one counts no throughput).
  EXPECT_THAT(r.out,
              HasSubstr("Throughput by connect speed (average CPS)\n"
                        "  2400 bps (1 file)     230  ######\n"
                        "  14400 bps (2 files)  1700  ########################################\n"));
  // Seven calls: five ended by the caller, JOHN DOE's end line and JANE ROE's detail
  // line say the carrier was lost, BOB SMITH is on line.
  EXPECT_THAT(r.out,
              HasSubstr("How calls ended\n"
                        "  normal log-off (57.1%)     4  ########################################\n"
                        "  carrier lost (28.6%)       2  ####################\n"
                        "  on line (14.3%)            1  ##########\n"));
}

TEST_F(ActivityTest, CheckSaysWhatItDoesNotUnderstand) {
  ProcessResult r = Kestrel({"check"});
  EXPECT_THAT(r.out, HasSubstr("caller log: 1 detail line of no form kestrel knows; callers and "
                               "stats count them but read nothing from them. The first:\n"));
  EXPECT_THAT(r.out, HasSubstr("  \"Something PCBoard 15.4 wrote\"\n"));
}

TEST_F(HistoryTest, StatsAsTables) {
  ProcessResult r = Kestrel({"stats"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Calls from 03-06-1994 to 03-07-1994: 4 calls, 52 minutes\n"));
  EXPECT_THAT(r.out, HasSubstr("Calls per day\n"
                               "  03-06-1994     2  ########################################\n"
                               "  03-07-1994     2  ########################################\n"));
  EXPECT_THAT(r.out, HasSubstr("  13:00     0\n"
                               "  14:00     1  ########################################\n"));
  EXPECT_THAT(r.out,
              HasSubstr("Calls per node\n"
                        "  node 1     2      45 min  ########################################\n"
                        "  node 2     2       7 min  ########################################\n"
                        "  node 3     0       0 min\n"
                        "\n"));
  EXPECT_THAT(r.out, HasSubstr("Busiest callers\n"
                               "  JOHN DOE      2      45 min  "
                               "########################################\n"
                               "  JANE ROE      1       7 min  ####################\n"
                               "  BOB SMITH     1       0 min  ####################\n"));

  r = Kestrel({"stats", "--since", "03-07-1994", "--until", "03-07-1994", "--sysop"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Calls from 03-07-1994 to 03-07-1994: 2 calls, 30 minutes\n"));

  r = Kestrel({"stats", "--until", "03-05-1994"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "No calls\n");
}

// The bars found on a screenshot in one colour: each a rectangle of that colour, top first.
struct Bar {
  int left, top, width, height;
};
std::vector<Bar> BarsOf(const testing::Picture& shot, uint32_t color) {
  auto near = [&](int x, int y) {
    const uint32_t c = shot.At(x, y);
    for (int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((c >> shift) & 0xFF) -
                   static_cast<int>((color >> shift) & 0xFF)) > 8) {
        return false;
      }
    }
    return true;
  };
  std::vector<Bar> bars;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (!near(x, y)) continue;
      int end = x;
      while (end < shot.width && near(end, y)) ++end;
      Bar* same = nullptr;
      for (Bar& b : bars) {
        if (b.left == x && b.width == end - x && b.top + b.height == y) same = &b;
      }
      if (same != nullptr) {
        ++same->height;
      } else {
        bars.push_back({x, y, end - x, 1});
      }
      x = end;
    }
  }
  return bars;
}

// The page of kestrel stats --html, drawn by headless Chromium: every bar stands in its row
// as long as its number says, and no bar stands where a number is 0.
TEST_F(HistoryTest, StatsPageDrawsTheBarsWhereTheNumbersSay) {
  const std::string page = (board_.root / "stats.html").string();
  ProcessResult r = Kestrel({"stats", "--sysop", "--html", page});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string shot = (board_.root / "stats.png").string();
  std::vector<std::string> argv = testing::ChromiumFlags((board_.root / "profile").string());
  argv.insert(argv.end(), {"--window-size=900,1300", "--force-device-scale-factor=1",
                           "--hide-scrollbars", "--screenshot=" + shot, "file://" + page});
  ProcessResult made = RunProcess(argv, testing::kToolEnv);
  ASSERT_EQ(made.status, 0) << made.err;
  const testing::Picture picture = testing::ReadPng(shot);
  ASSERT_EQ(picture.width, 900);

  using G = kestrel::ChartGeometry;
  struct Chart {
    const char* what;
    uint32_t color;
    std::vector<int> rows;     // the rows that have a bar, from the chart's first
    std::vector<int> lengths;  // their lengths in pixels
  } charts[] = {
      // 03-06: the sysop, JOHN DOE, JANE ROE; 03-07: JOHN DOE, BOB SMITH.
      {"calls per day", 0x0000AA, {0, 1}, {400, 267}},
      // Calls at 08, 09, 10, 14 and 15 o'clock, one each.
      {"calls per hour", 0x00AA00, {8, 9, 10, 14, 15}, {400, 400, 400, 400, 400}},
      // Node 3 had no call: its row has no bar.
      {"calls per node", 0xAA5500, {0, 1}, {400, 267}},
      // JOHN DOE twice, then the sysop, JANE ROE and BOB SMITH once each.
      {"busiest callers", 0xAA0000, {0, 1, 2, 3}, {400, 200, 200, 200}},
  };
  int below = 0;  // the bottom of the chart before
  for (const Chart& chart : charts) {
    std::vector<Bar> bars = BarsOf(picture, chart.color);
    ASSERT_EQ(bars.size(), chart.rows.size()) << chart.what;
    const int first_row_top = bars[0].top - G::kBarTop - G::kRowHeight * chart.rows[0];
    EXPECT_GT(first_row_top, below) << chart.what;
    for (size_t i = 0; i < bars.size(); ++i) {
      const Bar& b = bars[i];
      const std::string said = std::string(chart.what) + ", bar " + std::to_string(i);
      EXPECT_EQ(b.left, bars[0].left) << said;
      EXPECT_EQ(b.height, G::kBarHeight) << said;
      EXPECT_NEAR(b.width, chart.lengths[i], 1) << said;
      EXPECT_EQ(b.top, first_row_top + G::kRowHeight * chart.rows[i] + G::kBarTop) << said;
      // Sampled where the bar must be, and just past its end, where it must not.
      const int middle = b.top + G::kBarHeight / 2;
      EXPECT_EQ(picture.At(b.left + 1, middle), chart.color) << said;
      EXPECT_EQ(picture.At(b.left + chart.lengths[i] - 2, middle), chart.color) << said;
      EXPECT_NE(picture.At(b.left + chart.lengths[i] + 2, middle), chart.color) << said;
    }
    // Where a row's number is 0 the row is blank from the bar's start on.
    for (int row = chart.rows.front(); row <= chart.rows.back() + 1; ++row) {
      if (std::find(chart.rows.begin(), chart.rows.end(), row) != chart.rows.end()) continue;
      const int middle = first_row_top + G::kRowHeight * row + G::kBarTop + G::kBarHeight / 2;
      for (int x = bars[0].left; x < bars[0].left + G::kBarLength; x += 5) {
        EXPECT_NE(picture.At(x, middle), chart.color) << chart.what << ", row " << row;
      }
    }
    below = bars.back().top + G::kBarHeight;
  }
}

}  // namespace
}  // namespace nodlog
