// kestrel callers --bulletin: the board's last callers as a bulletin for PCBoard, written by
// the built program on boards whose caller logs the board builder wrote as PCBoard does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bulletin_text.h"
#include "process.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::kBulletinRule;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WhoBoard;

constexpr const char* kLastCalls = "C:\\PCB\\BLT\\LASTCALL.BLT";

// The header of the board-wide bulletin.
std::vector<std::string> Header() {
  const std::string title =
      "@X1F        KestrelKit v1.0  Who Called - the board's last callers, newest first "
      "@X1F@CLREOL@";
  return {"@X0F@CLS@@PON@", title, "@X0F@CLREOL@", "@X0B\xDA" + kBulletinRule + "@X01\xBF@CLREOL@",
          // Centred in the box, as the nodes' "Who Called Node N" is.
          std::string("@X0B\xB3@X0F                           Last Callers, All Nodes") +
              "@POS:79@@X01\xB3@CLREOL@@X04",
          "@X0B\xB3@X04" + kBulletinRule + "@X01\xB3@CLREOL@@X04",
          std::string("@X0B\xB3@X0E User Name                City, State             Time On  "
                      "Speed  Node  Did") +
              "@POS:79@@X01\xB3@CLREOL@@X0F",
          "@X0B\xB3@X04" + kBulletinRule + "@X01\xB3@CLREOL@@X04"};
}

std::vector<std::string> DatePair(const std::string& date) {
  return {"@X0B\xB3@X0F                             Calls For " + date + "@POS:79@@X01\xB3@CLREOL@",
          "@X0B\xB3@X0C" + kBulletinRule + "@X01\xB3@CLREOL@@X04"};
}

std::string Caller(const std::string& name_25, const std::string& city_24, const std::string& time,
                   const std::string& speed_6, const std::string& node,
                   const std::string& marks = "---") {
  return "@X0B\xB3@X0F " + name_25 + city_24 + " " + time + "   " + speed_6 + " " + node + " " +
         marks + "@POS:79@@X01\xB3@CLREOL@";
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (auto& p : parts) lines.insert(lines.end(), p.begin(), p.end());
  return lines;
}

// Two days on three nodes. Node 1: the sysop, then JOHN DOE; node 2: JANE ROE, then on the
// second day a caller whose name holds an @-code and a control byte, still on line; node 3:
// BOB SMITH, whom the sysop hides.
class LastCallersTest : public ::testing::Test {
 protected:
  LastCallersTest() : board_(3) {
    board_.LogOn(1, 1, "09:00");
    board_.LogOff(1, 1, "09:20", 20);
    board_.LogOn(1, 2, "14:35");
    board_.LogOff(1, 2, "14:50", 15);
    board_.LogOn(2, 3, "15:02", "2400");
    board_.LogOff(2, 3, "15:09", 7);
    board_.LogOn(3, 4, "16:00");
    board_.LogOff(3, 4, "16:30", 30);
    board_.date8 = "03-07-94";
    board_.LogOn(2, 5, "10:00", "28800", "AL @X0CRED\x07 GUY");
  }

  ProcessResult Kestrel(const std::vector<std::string>& args,
                        const std::vector<std::string>& extra_env = {}) {
    std::vector<std::string> argv{KESTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = board_.board.Environment("C:\\KESTREL");
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    return RunProcess(argv, env, board_.root.string());
  }
  std::string Bulletin() const { return board_.board.ReadFile(kLastCalls); }
  // The files of the bulletin directory, by name.
  std::vector<std::string> BulletinDirFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(board_.board.Host("C:\\PCB\\BLT"))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  WhoBoard board_;
};

TEST_F(LastCallersTest, EveryNodesCallsNewestFirstUnderTheirDays) {
  ProcessResult r = Kestrel({"callers", "--bulletin", kLastCalls, "--hide", "bob smith"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string blank_city(24, ' ');
  EXPECT_EQ(Bulletin(),
            testing::Text(Join({
                Header(),
                DatePair("03-07-1994"),
                // On line still: said so in place of the log-off line, and ruled off as every
                // call is. "@" and the control byte are made harmless.
                {Caller("AL *X0CRED  GUY          ", blank_city, "10:00", "28800 ", "2    "),
                 "@X0B\xB3@X0A           On line now@POS:79@@X01\xB3@CLREOL@",
                 "@X0B\xB3@X0C" + kBulletinRule + "@X01\xB3@CLREOL@@X04"},
                DatePair("03-06-1994"),
                {Caller("JANE ROE                 ", "DAYTON, OH              ", "15:02", "2400  ",
                        "2    ")},
                testing::LogOffLines("15:09", " 7"),
                {Caller("JOHN DOE                 ", "SPRINGFIELD, IL         ", "14:35", "14400 ",
                        "1    ")},
                testing::LogOffLines("14:50", "15"),
            })));
}

// Calls on line on several nodes, and one that later calls followed without a log-off: each
// caller line is followed by what became of the call and a rule, so no two calls read as one.
TEST_F(LastCallersTest, EachCallStandsInABlockOfItsOwn) {
  board_.LogOn(1, 2, "11:00");
  board_.LogOn(3, 4, "11:15");
  board_.LogOn(3, 4, "11:40");
  ASSERT_EQ(Kestrel({"callers", "--bulletin", kLastCalls}).status, 0);
  std::vector<std::string> lines;
  const std::string text = Bulletin();
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  const std::string caller = "@X0B\xB3@X0F ";
  const std::string rule = "@X0B\xB3@X0C" + kBulletinRule + "@X01\xB3@CLREOL@@X04";
  std::vector<std::string> ends;
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].rfind(caller, 0) != 0 || lines[i][caller.size()] == ' ') continue;
    const std::string& end = lines[i + 1];
    ends.push_back(end.find("On line now") != std::string::npos             ? "on line"
                   : end.find("No log-off in the log") != std::string::npos ? "none"
                   : end.find("Time off : ") != std::string::npos           ? "off"
                                                                            : end);
    EXPECT_EQ(lines[i + 2], rule) << lines[i];
  }
  // BOB SMITH 11:40, BOB SMITH 11:15, JOHN DOE 11:00, AL 10:00; then the first day's three
  // (the sysop's call is never listed).
  EXPECT_THAT(ends, ElementsAre("on line", "none", "on line", "on line", "off", "off", "off"));
}

TEST_F(LastCallersTest, HidesAsTheListDoesAndNeverListsTheSysop) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<std::string> shown;  // the names of the caller lines, newest first
  } cases[] = {
      {{"--last", "2"}, {}, {"AL *X0CRED  GUY", "BOB SMITH"}},
      {{}, {"KESTREL_HIDE=BOB SMITH;JANE ROE"}, {"AL *X0CRED  GUY", "JOHN DOE"}},
      {{"--hide", "JOHN DOE", "--node", "1"}, {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"callers", "--bulletin", kLastCalls};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = Kestrel(args, c.env);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> shown;
    const std::string text = Bulletin();
    const std::string mark = "@X0B\xB3@X0F ";
    for (size_t at = 0; (at = text.find("\r\n" + mark, at)) != std::string::npos; ++at) {
      const std::string name = text.substr(at + 2 + mark.size(), 25);
      // The "Calls For" lines start alike, with blanks.
      if (name[0] != ' ') shown.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    }
    EXPECT_EQ(shown, c.shown) << args.back();
    if (c.shown.empty()) {
      EXPECT_THAT(text, HasSubstr("No calls yet@POS:79@"));
    }
  }
  // The bulletin is for callers: the sysop's calls cannot be asked for.
  ProcessResult sysop = Kestrel({"callers", "--bulletin", kLastCalls, "--sysop"});
  EXPECT_EQ(sysop.status, 2);
  EXPECT_THAT(sysop.err, HasSubstr("--sysop"));
}

TEST_F(LastCallersTest, KestrelShowPreviewsIt) {
  ASSERT_EQ(Kestrel({"callers", "--bulletin", kLastCalls}).status, 0);
  ProcessResult r = Kestrel({"show", kLastCalls, "--color", "never"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("│                           Last Callers, All Nodes"));
  // A call still on line stands in a block of its own.
  EXPECT_THAT(r.out, HasSubstr("│           On line now"));
  EXPECT_THAT(r.out, HasSubstr("│ BOB SMITH                AUSTIN, TX               16:00   "
                               "14400  3"));
  EXPECT_THAT(r.out, HasSubstr("│           Time off : 16:30                    Min used : 30"));
}

TEST_F(LastCallersTest, AHostPathTakesItToo) {
  const std::string host = (board_.root / "last.blt").string();
  ProcessResult r = Kestrel({"callers", "--bulletin", host});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(host, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THAT(bytes, HasSubstr("Last Callers, All Nodes"));
}

// A bulletin that cannot be written whole leaves the old one as it was, and no temporary
// file beside it; the reason is said.
TEST_F(LastCallersTest, WhatCannotBeWrittenWholeLeavesTheOldOne) {
  board_.board.WriteFile(kLastCalls, "OLD\r\n");
  // Files are cut at 512 bytes: the bulletin's header alone is longer. The limit's signal
  // is not ignored here: kestrel ignores it itself, so that the write fails and is told.
  const std::string shell = "ulimit -f 1; exec " + std::string(KESTREL_BINARY) +
                            " callers --bulletin 'C:\\PCB\\BLT\\LASTCALL.BLT'";
  std::vector<std::string> env = board_.board.Environment("C:\\KESTREL");
  env.push_back("PATH=/usr/bin:/bin");
  ProcessResult cut = RunProcess({"/bin/sh", "-c", shell}, env, board_.root.string());
  EXPECT_EQ(cut.status, 1);
  EXPECT_THAT(cut.err, HasSubstr("kestrel callers: C:\\PCB\\BLT\\LASTCALL.BLT ("));
  EXPECT_THAT(cut.err, HasSubstr("): cannot be written (File too large); the old bulletin is "
                                 "left as it was\n"));
  // The host path is named once.
  EXPECT_THAT(cut.err, HasSubstr("LASTCALL.BLT (" + board_.board.Host(kLastCalls).string() +
                                 "): cannot be written"));
  EXPECT_EQ(Bulletin(), "OLD\r\n");

  struct Case {
    const char* file;
    const char* said;
  } cases[] = {
      {"C:\\PCB\\NOWHERE\\LAST.BLT",
       "cannot be written (no temporary file beside it: No such "
       "file or directory)"},
      {"C:\\PCB\\BLT", "cannot be written (is a directory)"},
      {"Q:\\LAST.BLT",
       "Q:\\LAST.BLT: drive Q: is not mapped (set KESTREL_DRIVE_Q to its host directory); the "
       "bulletin is not "
       "written"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Kestrel({"callers", "--bulletin", c.file});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_THAT(r.err, HasSubstr(c.said)) << c.file;
  }
  EXPECT_EQ(Bulletin(), "OLD\r\n");
  for (const std::string& name : BulletinDirFiles()) {
    EXPECT_EQ(name.find("LASTCALL.BLT."), std::string::npos) << name;
  }
}

// The temporary files that killed runs left are removed by the next run that writes the
// same file: those of this host whose process is gone. A live process's, another host's and
// any other name stay.
TEST_F(LastCallersTest, TemporaryFilesOfDeadRunsAreRemoved) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string me = std::to_string(getpid());
  const std::string gone = std::to_string(dead);
  const std::filesystem::path dir = board_.board.Host(WhoBoard::kBulletinDir);
  const std::vector<std::string> removed = {
      "LASTCALL.BLT.kestrel-" + gone + "@" + host + ".a1B2c3",
      "LASTCALL.BLT.kestrel-" + gone + "@" + host + ".a1B2c3.old"};
  const std::vector<std::string> kept = {
      "LASTCALL.BLT.kestrel-" + me + "@" + host + ".x9Y8z7",
      "LASTCALL.BLT.kestrel-" + gone + "@another-host.x9Y8z7",
      "OTHER.BLT.kestrel-" + gone + "@" + host + ".x9Y8z7",
      "LASTCALL.BLT.kestrel-notapid@" + std::string(host) + ".x9Y8z7",
  };
  for (const auto& names : {removed, kept}) {
    for (const std::string& name : names) std::ofstream(dir / name) << "part";
  }
  ProcessResult r = Kestrel({"callers", "--bulletin", kLastCalls});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& name : removed) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

}  // namespace
}  // namespace nodlog
