// kestrel check and kestrel who on boards made by the board builder, each verdict set
// against what the built nodlog then does on the same board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "binary_for_nobody.h"
#include "board/pcboard_files.h"
#include "platform_lock_holder.h"
#include "process.h"
#include "records/node_config_record.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProcessResult;
using testing::RunProcess;
using testing::WhoBoard;

constexpr int kNobody = 65534;

// The fixture's board and helpers are public, for the table of board faults.
class CheckTest : public ::testing::Test {
 public:
  CheckTest() : board_(2) {
    env_ = board_.board.Environment("C:\\KESTREL");
    env_.push_back("PATH=/usr/bin:/bin");
    board_.LogOn(1, 2);  // JOHN DOE is logging on to node 1
    std::filesystem::permissions(
        board_.root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                         std::filesystem::perms::others_exec);
  }

  ProcessResult Check(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv{KestrelProgram(), "check"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, env_, board_.root.string(), "", uid_);
  }
  ProcessResult Kestrel(const std::vector<std::string>& args) {
    std::vector<std::string> argv{KestrelProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, env_, board_.root.string(), "", uid_);
  }
  // nodlog on the same board and environment, its final screen in `screen_`. Its waits run
  // on a faked clock fifty times as fast, so that a prompt costs no real time.
  int Nodlog(const std::string& arg) {
    std::string dump = (board_.root / "screen.dump").string();
    std::vector<std::string> env = env_;
    env.push_back("KESTREL_SCREEN_DUMP=" + dump);
    for (std::string& e : testing::FakedClock("+0 x50")) env.push_back(std::move(e));
    const std::string program = nodlog_copy_ ? nodlog_copy_->path() : NODLOG_BINARY;
    ProcessResult r = RunProcess({program, arg}, env, board_.root.string(), "", uid_);
    std::ifstream in(dump, std::ios::binary);
    screen_ = std::string(std::istreambuf_iterator<char>(in), {});
    return r.status;
  }
  // A complete log-on run wrote the caller's line.
  bool LoggedOn() const {
    return board_.board.Exists(WhoBoard::BulletinFile(1)) &&
           board_.Bulletin(1).find("JOHN DOE") != std::string::npos;
  }
  // From here on every process runs as nobody, on a board nobody owns, except for what
  // `keep_root` names (root test runs only).
  bool RunAsNobody(const std::vector<std::string>& keep_root) {
    if (geteuid() != 0) return false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(board_.root)) {
      if (chown(e.path().c_str(), kNobody, kNobody) != 0) return false;
    }
    for (const auto& dos : keep_root) {
      if (chown(board_.board.Host(dos).c_str(), 0, 0) != 0) return false;
    }
    uid_ = kNobody;
    nodlog_copy_ = std::make_unique<testing::BinaryForNobody>(NODLOG_BINARY);
    kestrel_copy_ = std::make_unique<testing::BinaryForNobody>(KESTREL_BINARY);
    return true;
  }
  std::string KestrelProgram() const {
    return kestrel_copy_ ? kestrel_copy_->path() : KESTREL_BINARY;
  }

  WhoBoard board_;
  std::vector<std::string> env_;
  std::string screen_;
  int uid_ = -1;
  // What nobody runs, once the processes run as nobody.
  std::unique_ptr<testing::BinaryForNobody> nodlog_copy_;
  std::unique_ptr<testing::BinaryForNobody> kestrel_copy_;
};

TEST_F(CheckTest, CorrectBoardPassesAndNodlogRuns) {
  ProcessResult r = Check();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("ok    KESTREL names the home directory C:\\KESTREL\\"));
  EXPECT_THAT(r.out, HasSubstr("ok    C: is " + board_.board.DriveC().string()));
  EXPECT_THAT(r.out, HasSubstr("ok    USERS file (line 29) C:\\PCB\\MAIN\\USERS ("));
  EXPECT_THAT(r.out,
              HasSubstr("caller log (line 30, with \"1\" of line 91) C:\\PCB\\MAIN\\CALLER1"));
  EXPECT_THAT(r.out, HasSubstr("ok    bulletin C:\\PCB\\BLT\\Who1.BLT ("));
  EXPECT_THAT(r.out, HasSubstr("error log C:\\PCB\\NODE1\\KESTREL.ERR ("));
  EXPECT_THAT(r.out, Not(HasSubstr("FAIL")));
  EXPECT_EQ(Check({"1"}).status, 0);

  EXPECT_EQ(Nodlog("1:ON"), 0) << screen_;
  EXPECT_TRUE(LoggedOn());
}

TEST_F(CheckTest, ShowsTheHiddenCallersInForce) {
  EXPECT_THAT(Check().out, HasSubstr("\"MARTIN GLOVE\", \"ALBERT KROM\" (built in; KESTREL_HIDE "
                                     "unset): their runs end at once"));
  env_.push_back("KESTREL_HIDE=JOHN DOE; TEST USER;");
  EXPECT_THAT(Check().out, HasSubstr("\"JOHN DOE\", \"TEST USER\" (KESTREL_HIDE): their runs"));
  EXPECT_EQ(Nodlog("1:ON"), 0) << screen_;
  EXPECT_FALSE(board_.board.Exists(WhoBoard::BulletinFile(1)));
  env_.back() = "KESTREL_HIDE=";
  EXPECT_THAT(Check().out, HasSubstr("nobody (KESTREL_HIDE): every caller is listed"));
  EXPECT_EQ(Nodlog("1:ON"), 0) << screen_;
  EXPECT_TRUE(LoggedOn());
}

// The tests run from the board's directory, which lies outside drive C:.
TEST_F(CheckTest, WorkingDirectoryOnNoDriveLogsOnTheRootOfC) {
  EXPECT_THAT(Check().out, HasSubstr("the working directory is on no mapped drive: paths such as "
                                     "\\KESTREL.ERR are at the root of drive C:"));
  // A directory in place of Kestrel.cfg fails at the start-up, before the node's record is
  // read: the log is on C:.
  std::filesystem::remove(board_.board.Host("C:\\KESTREL\\Kestrel.cfg"));
  std::filesystem::create_directory(board_.board.Host("C:\\KESTREL\\Kestrel.cfg"));
  EXPECT_EQ(Nodlog("1:ON"), 75) << screen_;
  EXPECT_TRUE(board_.board.Exists("C:\\KESTREL.ERR"));
  EXPECT_FALSE(std::filesystem::exists(board_.root / "KESTREL.ERR"));

  env_ = {"PATH=/usr/bin:/bin", "KESTREL=" + board_.board.Host("C:\\KESTREL").string()};
  EXPECT_THAT(Check().out, HasSubstr("no drive is mapped: paths such as \\KESTREL.ERR name "
                                     "nothing (failure 76)"));
}

TEST_F(CheckTest, NodlogRunsOnWhatInitWrote) {
  const std::string home = board_.board.Host(WhoBoard::kHome).string();
  for (const char* f : {"Kestrel.opt", "Kestrel.cfg", "Kestrel.dat"}) {
    std::filesystem::remove(home + "/" + f);
  }
  const std::string site = (board_.root / "site.toml").string();
  std::ofstream(site) << "[options]\nbeep_frequency = 440\nsound = false\n"
                         "bulletin_max_lines = 200\nbulletin_dir = 'C:\\PCB\\BLT\\'\n"
                         "[[node]]\npcboard_dir = 'C:\\PCB\\NODE1'\n"
                         "[[node]]\npcboard_dir = 'C:\\PCB\\NODE2'\n";
  ProcessResult init = Kestrel({"init", home, "--config", site});
  ASSERT_EQ(init.status, 0) << init.err;
  ProcessResult r = Check();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Nodlog("1:ON"), 0) << screen_;
  EXPECT_TRUE(LoggedOn());
}

TEST_F(CheckTest, NoKestrelAndNoPathEntry) {
  env_ = board_.board.Environment("");
  env_.push_back("PATH=/usr/bin:/bin");
  ProcessResult r = Check();
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("warn  no KESTREL directory and no PATH entry holding Kestrel.exe "
                               "and Kestrel.dat"));
  EXPECT_THAT(r.out, HasSubstr("FAIL  Kestrel.opt Kestrel.opt (" + board_.root.string() +
                               "/Kestrel.opt) not found"));

  Nodlog("1:ON");
  EXPECT_THAT(screen_, HasSubstr("NOT configured"));
  EXPECT_FALSE(LoggedOn());

  // The PATH entry that holds the package is found the way nodlog finds it.
  env_.back() = "PATH=/usr/bin:/bin:" + board_.board.Host("C:\\KESTREL").string();
  r = Check();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("holds Kestrel.exe and Kestrel.dat: it is the home directory"));
}

// A fault on the board: what `kestrel check` says of it, and that nodlog then fails.
struct BoardFault {
  const char* name;
  std::function<void(CheckTest&)> make;  // breaks the board (and may drop to user nobody)
  std::vector<std::string> args;         // of kestrel check
  std::vector<std::string> said;         // each in its report
  int nodlog_status;                     // of nodlog 1:ON; -1: any failure
  const char* screen = "";               // on nodlog's final screen
};

void PrintTo(const BoardFault& f, std::ostream* os) { *os << f.name; }

class CheckFaultTest : public CheckTest, public ::testing::WithParamInterface<BoardFault> {};

TEST_P(CheckFaultTest, CheckFailsAndNodlogDoesNotLogOn) {
  const BoardFault& f = GetParam();
  f.make(*this);
  ProcessResult r = Check(f.args);
  EXPECT_EQ(r.status, 1) << r.out;
  for (const std::string& said : f.said) EXPECT_THAT(r.out, HasSubstr(said));
  const int status = Nodlog("1:ON");
  if (f.nodlog_status >= 0) {
    EXPECT_EQ(status, f.nodlog_status) << screen_;
  } else {
    EXPECT_NE(status, 0) << screen_;
  }
  EXPECT_THAT(screen_, HasSubstr(f.screen));
  EXPECT_FALSE(LoggedOn());
}

const BoardFault kBoardFaults[] = {
    {"OptionsFileOf286Bytes",
     [](CheckTest& t) {
       t.board_.board.WriteFile("C:\\KESTREL\\Kestrel.opt",
                                t.board_.board.ReadFile("C:\\KESTREL\\Kestrel.opt") + '\0');
     },
     {},
     {"FAIL  Kestrel.opt C:\\KESTREL\\Kestrel.opt (", "286 bytes", "it must be 285 bytes"},
     0,
     "KestrelKit Not Configured!"},
    {"PcboardDirectoryMissing",
     [](CheckTest& t) {
       std::filesystem::remove_all(t.board_.board.Host(WhoBoard::NodeDir(1)));
       EXPECT_EQ(t.Check({"2"}).status, 0);  // the other node is fine
     },
     {"1"},
     {"FAIL  PCBoard directory C:\\PCB\\NODE1 (", "does not exist"},
     5},
    {"PcboardDatMissing",
     [](CheckTest& t) {
       std::filesystem::remove(t.board_.board.Host(WhoBoard::NodeDir(1) + "\\PCBOARD.DAT"));
     },
     {"1"},
     {"FAIL  PCBOARD.DAT C:\\PCB\\NODE1\\pcboard.dat (", "not found: nodlog ends, status 5"},
     5},
    // A caller named without a USERS record: the log-on's read of record 0 is refused.
    {"CallerOnLineWithUsersRecord0",
     [](CheckTest& t) {
       board::WritePcboardSys(t.board_.board, WhoBoard::NodeDir(1),
                              {"14:35", "14400", "JOHN DOE", 0});
     },
     {"1"},
     {"FAIL  PCBOARD.SYS names USERS record 0 for JOHN DOE: a log-on now fails",
      "node 1: caller on line: JOHN DOE since 14:35"},
     -1},
    {"UsersFileNamedButMissing",
     [](CheckTest& t) { std::filesystem::remove(t.board_.board.Host(WhoBoard::kUsersPath)); },
     {"1"},
     {"FAIL  USERS file (line 29) C:\\PCB\\MAIN\\USERS (", "not found"},
     5},
    // nodlog opens the USERS file for reading and writing, so one it may only read stops a
    // log-on through the trap.
    {"UsersFileThatCannotBeWritten",
     [](CheckTest& t) {
       namespace fs = std::filesystem;
       const fs::path users = t.board_.board.Host(WhoBoard::kUsersPath);
       if (!t.RunAsNobody({WhoBoard::kUsersPath})) {
         fs::permissions(users, fs::perms::owner_read);
       } else {
         fs::permissions(users,
                         fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
       }
     },
     {"1"},
     {"FAIL  USERS file C:\\PCB\\MAIN\\USERS (", "cannot be written"},
     -1},
    {"UnmappedDrive",
     [](CheckTest& t) {
       // Node 1's PCBoard directory is on drive D:, which nothing maps.
       t.board_.board.WriteNodeConfig(WhoBoard::kHome, {"D:\\PCB\\NODE1", WhoBoard::NodeDir(2)});
     },
     {"1"},
     {"FAIL  PCBoard directory D:\\PCB\\NODE1: drive D: is not mapped (set KESTREL_DRIVE_D to its "
      "host directory)"},
     5},
    {"BulletinDirectoryCannotBeWritten",
     [](CheckTest& t) {
       namespace fs = std::filesystem;
       if (!t.RunAsNobody({WhoBoard::kBulletinDir})) {
         fs::permissions(t.board_.board.Host(WhoBoard::kBulletinDir),
                         fs::perms::owner_read | fs::perms::owner_exec);
       }
     },
     {"1"},
     {"FAIL  bulletin C:\\PCB\\BLT\\Who1.BLT (", "cannot be written"},
     -1},
};

INSTANTIATE_TEST_SUITE_P(Faults, CheckFaultTest, ::testing::ValuesIn(kBoardFaults),
                         [](const ::testing::TestParamInfo<BoardFault>& info) {
                           return std::string(info.param.name);
                         });

// A lock another process holds is a lock, not a missing file: nodlog cannot read the file
// now (it retries, then ends with failure 70), so it fails the check; the holder is named
// where the host tells it.
TEST_F(CheckTest, LockedFilesAreReportedAsLocked) {
  using Kind = testing::LockHolder::Kind;
  struct Case {
    std::string file;  // on disk
    std::string what;
    std::string dos;  // as nodlog names it
    Kind kind;
    std::string lock;
  } cases[] = {
      {"C:\\KESTREL\\Kestrel.opt", "Kestrel.opt", "C:\\KESTREL\\Kestrel.opt",
       Kind::kOpenFileDescription, "a write lock from byte 0"},
      {"C:\\KESTREL\\Kestrel.dat", "Kestrel.dat", "C:\\KESTREL\\Kestrel.dat", Kind::kFlock,
       "an exclusive flock"},
      {WhoBoard::kUsersPath, "USERS file (line 29)", WhoBoard::kUsersPath, Kind::kRecord,
       "a write lock from byte 0"},
      {"C:\\PCB\\NODE1\\PCBOARD.SYS", "PCBOARD.SYS", "C:\\PCB\\NODE1\\pcboard.sys", Kind::kFlock,
       "an exclusive flock"},
      {"C:\\KESTREL\\Who.dat", "Who.dat", "C:\\KESTREL\\Who.dat", Kind::kFlock,
       "an exclusive flock"},
  };
  board_.board.WriteFile("C:\\KESTREL\\Who.dat", "");  // made by the first run
  for (const Case& c : cases) {
    testing::LockHolder holder(board_.board.Host(c.file).string(), c.kind, F_WRLCK);
    ASSERT_TRUE(holder.held()) << c.dos;
    ProcessResult r = Check({"1"});
    EXPECT_EQ(r.status, 1) << c.dos;
    EXPECT_THAT(r.out, HasSubstr("FAIL  " + c.what + " " + c.dos + " ("));
    const std::string by =
        c.kind == Kind::kOpenFileDescription ? "" : ", process " + std::to_string(holder.pid());
    EXPECT_THAT(r.out, HasSubstr("is locked by another process (" + c.lock + by +
                                 "): nodlog retries (failure 70) and ends if it stays so"))
        << c.dos;
    EXPECT_THAT(r.out, Not(HasSubstr("not found"))) << r.out;
  }
}

TEST_F(CheckTest, WhoShowsTheCallersOnLine) {
  ASSERT_EQ(Nodlog("1:ON"), 0) << screen_;
  ProcessResult r = Kestrel({"who", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["nodes"].size(), 2u);
  // Since today (on the clock of the run): kestrel_who_test.cc shows the days on a fixed one.
  EXPECT_TRUE(j["nodes"][0]["since"].is_string()) << r.out;
  EXPECT_EQ(j["nodes"][0]["stale"], false);
  // The time on from PCBOARD.SYS; the minutes since then depend on the clock of the run.
  EXPECT_EQ(j["nodes"][0]["time_on"], "14:35");
  j["nodes"][0].erase("since");
  j["nodes"][0].erase("stale");
  j["nodes"][0].erase("time_on");
  j["nodes"][0].erase("minutes");
  EXPECT_EQ(j["nodes"][0], nlohmann::json::parse(R"({"node": 1, "on_line": true,
      "name": "JOHN DOE", "city": "SPRINGFIELD, IL", "security": 20, "speed": "14400",
      "sysop": false})"));
  EXPECT_EQ(j["nodes"][1], nlohmann::json::parse(R"({"node": 2, "on_line": false})"));

  ProcessResult table = Kestrel({"who"});
  EXPECT_EQ(table.status, 0);
  EXPECT_THAT(table.out,
              HasSubstr("1     JOHN DOE                   SPRINGFIELD, IL           20   14400"));
  EXPECT_THAT(table.out, HasSubstr("2     free"));

  board_.LogOff(1, 2);
  ASSERT_EQ(Nodlog("1:OFF"), 0) << screen_;
  j = nlohmann::json::parse(Kestrel({"who", "--json"}).out);
  EXPECT_EQ(j["nodes"][0]["on_line"], false);
}

// Data that nodlog takes without a failure but that makes a wrong bulletin line or file:
// each is said, with what nodlog would then do.
TEST_F(CheckTest, SaysWhatBadDataMakesNodlogWrite) {
  const std::string home = WhoBoard::kHome;
  const struct {
    std::function<void(WhoBoard&)> damage;
    std::string line;
  } cases[] = {
      {[&](WhoBoard& b) { b.board.WriteOptions(home, board::StandardOptions("C:\\PCB\\BLT")); },
       "FAIL  bulletin directory \"C:\\PCB\\BLT\" does not end in a backslash: nodlog writes the "
       "bulletins as C:\\PCB\\BLTWho1.BLT, ..."},
      {[&](WhoBoard& b) {
         b.board.WriteOptions(home, board::StandardOptions("C:\\PCB\\BLT\\", 0));
       },
       "warn  bulletin line limit 0: every log-on starts the bulletin afresh"},
      {[&](WhoBoard& b) {
         b.board.WriteNodeConfig(home, {"C:\\PCB\\NODE1\\", "C:\\PCB\\NODE2"});
       },
       "warn  PCBoard directory C:\\PCB\\NODE1\\ ends in a backslash: nodlog names "
       "C:\\PCB\\NODE1\\\\pcboard.dat"},
      {[&](WhoBoard& b) {
         b.board.WriteNodeConfig(home, {"PCB\\NODE1", "C:\\PCB\\NODE2"});
       },
       "warn  PCBoard directory PCB\\NODE1 is relative"},
      {[&](WhoBoard& b) {
         board::WritePcboardSys(b.board, WhoBoard::NodeDir(1), {"14:35", "14400", "X", 99});
       },
       "warn  PCBOARD.SYS names USERS record 99, beyond the 4 records of the USERS file: a log-on "
       "now writes a caller line of blanks"},
  };
  for (const auto& c : cases) {
    WhoBoard board(2);
    board.LogOn(1, 2);
    board.LogOff(1, 2);
    c.damage(board);
    std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
    ProcessResult r = RunProcess({KESTREL_BINARY, "check", "1"}, env, board.root.string());
    EXPECT_THAT(r.out, HasSubstr(c.line));
  }
}

// A correct node through its life, step by step as PCBoard and nodlog take it: check passes in
// each state, names it, and warns of nothing.
TEST_F(CheckTest, NamesEachStateOfACorrectNodeAndPassesIt) {
  const std::string dir = WhoBoard::NodeDir(2);
  const struct {
    const char* step;
    std::function<void(WhoBoard&)> pcboard;  // PCBoard's part, before nodlog's
    std::string nodlog;                      // nodlog's argument, when it runs
    std::string state;
  } steps[] = {
      {"before the first call",
       [&](WhoBoard& b) { std::filesystem::remove(b.board.Host(dir + "\\PCBOARD.SYS")); }, "",
       "node 2: no call yet"},
      {"log-on", [](WhoBoard& b) { b.LogOn(2, 3, "09:12"); }, "",
       "node 2: caller on line: JANE ROE since 09:12"},
      {"nodlog's log-on", [](WhoBoard&) {}, "2:ON", "node 2: caller on line: JANE ROE since 09:12"},
      {"log-off", [](WhoBoard& b) { b.LogOff(2, 3, "09:30", 18); }, "",
       "node 2: caller logging off: JANE ROE, on since 09:12"},
      {"nodlog's log-off", [](WhoBoard&) {}, "2:OFF",
       "node 2: caller logging off: JANE ROE, on since 09:12"},
      {"at rest", [&](WhoBoard& b) { board::WritePcboardSysAtRest(b.board, dir); }, "",
       "node 2: between calls"},
      {"the next call", [](WhoBoard& b) { b.LogOn(2, 4, "10:05"); }, "2:ON",
       "node 2: caller on line: BOB SMITH since 10:05"},
  };
  for (const auto& s : steps) {
    s.pcboard(board_);
    if (!s.nodlog.empty()) {
      ASSERT_EQ(Nodlog(s.nodlog), 0) << s.step << "\n" << screen_;
    }
    ProcessResult r = Check({"2"});
    EXPECT_EQ(r.status, 0) << s.step << "\n" << r.out;
    EXPECT_THAT(r.out, HasSubstr("\n        " + s.state + "\n")) << s.step;
    EXPECT_THAT(r.out, Not(HasSubstr("warn"))) << s.step << "\n" << r.out;
  }
  EXPECT_THAT(board_.Bulletin(2), HasSubstr("Time off : 09:30"));
}

// A call that Who.dat holds from an earlier day (the node went down in it) is no call on line
// like another: check warns of it and says how to clear it. One record is "1 record".
TEST_F(CheckTest, AStaleCallIsShownAsStale) {
  ASSERT_EQ(Nodlog("1:ON"), 0) << screen_;
  ProcessResult today = Check();
  EXPECT_THAT(today.out, HasSubstr("\n        node 1: caller on line: JOHN DOE since 14:35\n"));
  EXPECT_THAT(today.out,
              HasSubstr("CALLER2 (" + board_.board.Host(WhoBoard::CallerLog(2)).string() +
                        "): 1 record\n"));

  std::vector<std::string> env = env_;
  for (std::string& e : testing::FakedClock("+2d")) env.push_back(std::move(e));
  ProcessResult later = RunProcess({KestrelProgram(), "check", "1"}, env, board_.root.string());
  EXPECT_EQ(later.status, 0) << later.out;
  char day[16];  // of the log-on: today
  const std::time_t now = std::time(nullptr);
  std::strftime(day, sizeof day, "%m-%d-%Y", std::localtime(&now));
  EXPECT_THAT(later.out, HasSubstr("  warn  node 1: caller on line since an earlier day: JOHN DOE "
                                   "since " +
                                   std::string(day) +
                                   " 14:35, stale: no log-off since (kestrel who --clear 1)\n"));
}

// A host path in Kestrel.cfg (where nodlog reads a DOS path, a leading "/" a separator) is
// said to be one, with the DOS path of that place.
TEST_F(CheckTest, AHostPathInKestrelCfgIsNamedAsOne) {
  const std::string host = board_.board.Host(WhoBoard::NodeDir(1)).string();
  ASSERT_LE(host.size(), NodeConfigRecord::kPcboardDirWidth);
  std::string cfg = board_.board.ReadFile("C:\\KESTREL\\Kestrel.cfg");
  std::string field = host;
  field.resize(NodeConfigRecord::kPcboardDirWidth, ' ');
  cfg.replace(NodeConfigRecord::kPcboardDirOffset, field.size(), field);
  board_.board.WriteFile("C:\\KESTREL\\Kestrel.cfg", cfg);
  ProcessResult r = Check({"1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, HasSubstr("does not exist; Kestrel.cfg holds the host path " + host +
                               ", where nodlog reads a DOS path: that place is C:\\PCB\\NODE1\n"))
      << r.out;
}

// Before the first call PCBoard may not have started the caller log either.
TEST_F(CheckTest, NoCallYetNeedsNoCallerLog) {
  std::filesystem::remove(board_.board.Host(WhoBoard::NodeDir(2) + "\\PCBOARD.SYS"));
  std::filesystem::remove(board_.board.Host(WhoBoard::CallerLog(2)));
  ProcessResult r = Check({"2"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(
      r.out,
      HasSubstr("C:\\PCB\\MAIN\\CALLER2 (" + board_.board.Host(WhoBoard::CallerLog(2)).string() +
                ") is not there yet: PCBoard writes it from the node's first log-on"));
  EXPECT_THAT(r.out, HasSubstr("node 2: no call yet"));

  // Once PCBoard names a caller, the log is needed.
  board_.board.WriteFile(WhoBoard::NodeDir(2) + "\\PCBOARD.SYS",
                         board::PcboardSysBytes({"09:12", "14400", "JANE ROE", 3}));
  r = Check({"2"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.out, HasSubstr("CALLER2 (" + board_.board.Host(WhoBoard::CallerLog(2)).string() +
                               ") not found: a log-off fails"));
}

// The log-off that nodlog 1:ON's caller gets, as PCBoard writes it in the caller log: check,
// at that moment, says what the log-off run then takes from the log.
TEST_F(CheckTest, SaysWhenTheCallerLogDoesNotEndAsALogOffReadsIt) {
  ASSERT_EQ(Nodlog("1:ON"), 0) << screen_;
  ProcessResult during = Check({"1"});
  EXPECT_THAT(during.out, Not(HasSubstr("warn"))) << during.out;
  EXPECT_THAT(during.out, HasSubstr("node 1: caller on line: JOHN DOE since 14:35"));

  const std::string log = board_.board.ReadFile(WhoBoard::CallerLog(1));
  const std::string who = board_.WhoDat();
  const std::string off_normally = "03-06-94 (14:50) JOHN DOE Off Normally";
  const struct {
    const char* name;
    std::string log_off;   // what PCBoard appends
    std::string warning;   // empty: none
    std::string time_off;  // in the bulletin's log-off line
  } cases[] = {
      {"as PCBoard ends a call", board::CallerLogOff("03-06-94", "14:50", "JOHN DOE", 15), "",
       "Time off : 14:50"},
      {"someone else's log-off", board::CallerLogOff("03-06-94", "14:50", "JANE ROE", 15),
       "warn  caller log: the last call does not end as a log-off reads it: its next-to-last "
       "record reads \"03-06-94 (14:50) JANE ROE Off Normally\", without JOHN DOE; a log-off now "
       "writes no time off and no minutes",
       "Time off :      "},
      {"no minutes", board::CallerLogRecord(off_normally) + board::CallerLogRule(),
       "warn  caller log: the last call does not end as a log-off reads it: its next-to-last "
       "record reads \"" +
           off_normally + "\"; a log-off now writes time off \"14:50\" and minutes \"\"",
       "Time off : 14:50"},
  };
  for (const auto& c : cases) {
    board_.board.WriteFile(WhoBoard::CallerLog(1), log + c.log_off);
    board_.board.WriteFile(std::string(WhoBoard::kHome) + "Who.dat", who);
    ProcessResult r = Check({"1"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_THAT(r.out, HasSubstr("node 1: caller logging off: JOHN DOE, on since 14:35"));
    if (c.warning.empty()) {
      EXPECT_THAT(r.out, Not(HasSubstr("warn"))) << c.name << "\n" << r.out;
    } else {
      EXPECT_THAT(r.out, HasSubstr(c.warning)) << c.name;
    }
    ASSERT_EQ(Nodlog("1:OFF"), 0) << c.name << "\n" << screen_;
    const std::string bulletin = board_.Bulletin(1);
    EXPECT_THAT(bulletin.substr(bulletin.rfind("Time off")), ::testing::StartsWith(c.time_off))
        << c.name;
  }
}

// Node numbers are 16-bit: of a 16 MiB Kestrel.cfg (192841 records) nodes 1 to 32767 are
// looked at, and the sysop is told why the rest are not.
TEST_F(CheckTest, RecordsBeyondTheLastNodeNumberAreNotLookedAt) {
  std::string cfg = board_.board.ReadFile("C:\\KESTREL\\Kestrel.cfg").substr(0, 87);
  std::string big;
  for (int i = 0; i < (16 << 20) / 87; ++i) big += cfg;
  board_.board.WriteFile("C:\\KESTREL\\Kestrel.cfg", big);

  ProcessResult check = Check({"1"});
  EXPECT_THAT(check.out, HasSubstr("warn  Kestrel.cfg: node numbers go up to 32767, so the "
                                   "records after that one are never read"));
  ProcessResult who = Kestrel({"who"});
  EXPECT_EQ(who.status, 0) << who.err;
  EXPECT_THAT(who.out, ::testing::EndsWith("\n32767 free\n"));
}

TEST_F(CheckTest, WhoRefusesADamagedWhoFile) {
  struct Case {
    std::string bytes;
    std::string said;
  } cases[] = {
      {std::string(68, ' '), "68 bytes, not whole 69-byte node records"},
      {std::string(140, ' '), "140 bytes"},
  };
  for (const auto& c : cases) {
    board_.board.WriteFile("C:\\KESTREL\\Who.dat", c.bytes);
    ProcessResult r = Kestrel({"who", "--json"});
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr(c.said));
    EXPECT_THAT(r.err, HasSubstr("C:\\KESTREL\\Who.dat"));
  }
}

}  // namespace
}  // namespace nodlog
