// The nodlog-relay command itself: its arguments and settings, its ends, a crash under way,
// and what the package installs (the unit and the example settings checked as installed).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "binary_for_nobody.h"
#include "installed_unit.h"
#include "logon_logoff_expected.h"
#include "platform_temp_tree.h"
#include "process.h"
#include "relay/relay_config.h"
#include "relay_config_file.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ShippedConfig() { return Slurp(fs::path(NODLOG_SOURCE_DIR) / "packaging/relay.toml"); }

bool AwaitText(const fs::path& file, const std::string& text) {
  for (int i = 0; i < 6000; ++i) {
    if (Slurp(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Each wrong start ends at once with its status and one line saying why; the settings, when
// read, are named in the first line.
TEST(RelayProgramTest, AWrongStartEndsAtOnceWithOneLineAndItsStatus) {
  WhoBoard b(3);
  const fs::path dir = b.root / "spool";
  fs::create_directory(dir);
  const fs::path empty_c = b.root / "empty";
  fs::create_directory(empty_c);
  auto config = [&](const std::string& name, const std::string& text) {
    const fs::path file = b.root / name;
    std::ofstream(file) << text;
    return file.string();
  };
  const std::string good =
      config("good.toml", RelayConfigWith(ShippedConfig(), {{"spool", dir.string()},
                                                            {"user", "root"},
                                                            {"C", b.board.DriveC().string()}}));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{}, 2, "Usage: nodlog-relay"},
      {{"--frobnicate", dir.string()}, 2, "unexpected argument: --frobnicate"},
      {{dir.string(), dir.string()}, 2, "unexpected argument"},
      {{"--config", good, dir.string()}, 2, "unexpected argument"},
      {{dir.string()},
       2,
       "nodlog-relay: runs as root: name the board's owner (user = 'bbs' in the configuration "
       "file, --user bbs), or user = 'root' to serve as root; not starting\n"},
      {{"--user", "no-such-user-here", dir.string()}, 2, "no user no-such-user-here on this host"},
      {{"--user", "root", "--nodlog", (dir / "none").string(), dir.string()}, 2, "cannot run"},
      {{"--user", "root", (dir / "missing").string()}, 1, "No such file or directory"},
      {{"--user", "root", NODLOG_BINARY}, 1, "not a directory"},
      // No KESTREL: nodlog would look in its working directory, which holds no Kestrel.opt.
      {{"--user", "root", dir.string()},
       2,
       "nodlog-relay: nodlog gets home directory not set (no KESTREL), no drives; spool " +
           dir.string() + ", nodlog " + fs::path(NODLOG_RELAY_BINARY).parent_path().string() +
           "/nodlog\nnodlog-relay: Kestrel.opt not found in the working directory " +
           b.root.string() +
           " through the drives above: nodlog would fail every event; not starting\n"},
      {{"--config",
        config("empty-c.toml", RelayConfigWith(ShippedConfig(), {{"spool", dir.string()},
                                                                 {"user", "root"},
                                                                 {"C", empty_c.string()}}))},
       2,
       "nodlog-relay: nodlog gets home directory C:\\KESTREL, drives C: " + empty_c.string() +
           "; spool " + dir.string() + ", nodlog " +
           fs::path(NODLOG_RELAY_BINARY).parent_path().string() +
           "/nodlog\nnodlog-relay: Kestrel.opt not found in C:\\KESTREL\\ through the drives "
           "above: nodlog would fail every event; not starting\n"},
      {{"--config", config("blank.toml", "")}, 2, "blank.toml: spool is missing"},
      {{"--config", config("double.toml", "home = \"C:\\KESTREL\"\n")}, 2, "double.toml:1:"},
      {{"--config", config("tab.toml", "home = \"C:\\temp\"\n")},
       2,
       "tab.toml:1: home holds a control character: write it in single quotes"},
      {{"--config", config("key.toml", "spool = '/x'\nspoool = '/y'\n")},
       2,
       "key.toml:2: unknown key 'spoool'"},
      {{"--config", config("drive.toml", "spool = '/x'\n[drives]\nCC = '/y'\n")},
       2,
       "drive.toml:3: drives: 'CC' is no drive letter"},
      {{"--config", config("rel.toml", "spool = 'spool'\n")},
       2,
       "rel.toml:1: spool must be a host path from /"},
      {{"--config", (b.root / "none.toml").string()}, 2, "none.toml"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NODLOG_RELAY_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.says);
    const ProcessResult r = RunProcess(argv, {"PATH=/usr/bin:/bin"}, b.root.string());
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.err, HasSubstr(c.says));
  }
}

// Killed while nodlog runs, the relay leaves the run going; the relay started at once beside
// it waits for that run's end before it starts the node's next event, and answers the first
// with how it ended. After the answers the board's last-callers bulletin is rewritten.
TEST(RelayProgramTest, AfterAKillTheNextRelayWaitsForTheRunAndAnswersItAsItEnded) {
  WhoBoard b(3);
  b.LogOn(2, 2, "14:35", "14400");
  b.LogOff(2, 2, "14:50", 15);
  const fs::path spool = b.board.DriveC() / "NODLOG" / "SPOOL";
  fs::create_directories(spool);
  // A nodlog that takes a second more, and says so when two runs of it overlap.
  const fs::path slow = b.root / "slow-nodlog";
  std::ofstream(slow) << "#!/bin/sh\n"
                      << "mkdir " << b.root << "/running 2>/dev/null || echo overlap >> " << b.root
                      << "/faults\n"
                      << "echo \"$1\" >> " << b.root << "/started\n"
                      << NODLOG_BINARY << " \"$1\"\nstatus=$?\nsleep 1\nrmdir " << b.root
                      << "/running\nexit $status\n";
  fs::permissions(slow, fs::perms::owner_all);
  const fs::path config = b.root / "relay.toml";
  std::ofstream(config) << RelayConfigWith(ShippedConfig(), {{"spool", spool.string()},
                                                             {"user", "root"},
                                                             {"nodlog", slow.string()},
                                                             {"callers_bulletin", "C:\\LASTCALL"},
                                                             {"kestrel", KESTREL_BINARY},
                                                             {"C", b.board.DriveC().string()}});
  for (const auto& [name, text, age] :
       {std::tuple{"N2.E0", "2:ON\r\n", 2}, std::tuple{"N2.E1", "2:OFF\r\n", 1}}) {
    std::ofstream(spool / name) << text;
    fs::last_write_time(spool / name,
                        fs::last_write_time(spool / name) - std::chrono::seconds(age));
  }
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  for (std::string& e : FakedClock("@1994-03-06 14:35:00")) env.push_back(std::move(e));
  auto start = [&](const std::string& log) {
    return StartProcess({NODLOG_RELAY_BINARY, "--config", config.string()}, env, b.root.string(),
                        (b.root / log).string());
  };
  const pid_t first = start("first.log");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(AwaitText(b.root / "started", "2:ON"));
  kill(first, SIGKILL);
  WaitProcess(first, std::chrono::seconds(30));
  const pid_t second = start("second.log");
  ASSERT_GT(second, 0);
  const bool answered = AwaitText(b.root / "started", "2:OFF") && [&] {
    for (int i = 0; i < 6000 && !fs::exists(spool / "N2.A1"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(spool / "N2.A1");
  }();
  kill(second, SIGTERM);
  EXPECT_EQ(WaitProcess(second, std::chrono::seconds(60)), 0);
  ASSERT_TRUE(answered) << Slurp(b.root / "second.log");
  EXPECT_FALSE(fs::exists(b.root / "faults")) << "two runs of node 2 at once";
  EXPECT_EQ(Slurp(spool / "N2.A0"), "nodlog 2:ON: exit 0\r\n");
  EXPECT_EQ(Slurp(spool / "N2.A1"), "nodlog 2:OFF: exit 0\r\n");
  EXPECT_EQ(b.WhoDat(), WhoDatAfterLogOnAndOffOfNode2());
  EXPECT_EQ(b.Bulletin(2), BulletinAfterLogOnAndOffOfNode2());
  EXPECT_THAT(Slurp(b.root / "second.log"),
              HasSubstr("nodlog-relay: node 2: an earlier nodlog of this node still runs; its "
                        "next event waits\n"));
  // The board's last callers, rewritten after the answers.
  EXPECT_THAT(b.board.ReadFile("C:\\LASTCALL"), HasSubstr("JOHN DOE"));
}

// Started as root with the board's owner named, the relay becomes that user before it serves:
// nodlog writes the board as the owner (here nobody, given the board).
TEST(RelayProgramTest, StartedAsRootItServesAsTheUserNamed) {
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and a user nobody";
  WhoBoard b(3);
  b.LogOn(2, 2, "14:35", "14400");
  const fs::path spool = b.board.DriveC() / "SPOOL";
  fs::create_directory(spool);
  std::ofstream(spool / "N2.E0") << "2:ON\r\n";
  fs::permissions(b.root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  for (const auto& e : fs::recursive_directory_iterator(b.root)) {
    ASSERT_EQ(lchown(e.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0) << e.path();
  }
  const BinaryForNobody nodlog(NODLOG_BINARY);
  std::vector<std::string> env = b.board.Environment("C:\\KESTREL");
  env.push_back("PATH=/usr/bin:/bin");
  const pid_t relay = StartProcess(
      {NODLOG_RELAY_BINARY, "--user", "nobody", "--nodlog", nodlog.path(), spool.string()}, env,
      b.root.string(), (b.root / "relay.log").string());
  ASSERT_GT(relay, 0);
  for (int i = 0; i < 3000 && !fs::exists(spool / "N2.A0"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(relay, SIGTERM);
  EXPECT_EQ(WaitProcess(relay, std::chrono::seconds(30)), 0);
  EXPECT_EQ(Slurp(spool / "N2.A0"), "nodlog 2:ON: exit 0\r\n") << Slurp(b.root / "relay.log");
  struct stat st {};
  ASSERT_EQ(stat(b.board.Host(WhoBoard::BulletinFile(2)).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  ASSERT_EQ(stat((spool / "N2.A0").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
  EXPECT_THAT(Slurp(b.root / "relay.log"),
              HasSubstr("nodlog-relay: serving " + spool.string() + " as nobody\n"));
}

// Installed: the relay runs the nodlog beside it; the unit, the example settings, the manual
// page and the DOS side come along. The example is read by the TOML reader as a sysop's copy
// would be, the unit checked by systemd's own reader, NLWAIT.COM is its listing assembled.
TEST(RelayProgramTest, TheInstallHoldsTheRelayItsUnitItsSettingsAndTheDosSide) {
  TempTree tree;
  ProcessResult r = RunProcess(
      {NODLOG_CMAKE_COMMAND, "--install", NODLOG_BUILD_DIR, "--prefix", tree.Path("usr")},
      {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* f :
       {"bin/nodlog-relay", "share/man/man1/nodlog-relay.1.gz",
        "lib/systemd/system/nodlog-relay.service", "share/kestrel/relay.toml",
        "share/kestrel/dosbox/NLON.BAT", "share/kestrel/dosbox/NLOFF.BAT",
        "share/kestrel/dosbox/NLWAIT.ASM", "share/kestrel/dosbox/dosbox-node.conf"}) {
    EXPECT_TRUE(fs::exists(tree.Path(std::string("usr/") + f))) << f;
  }
  const std::string batch = tree.Read("usr/share/kestrel/dosbox/NLEVENT.BAT");
  EXPECT_EQ(batch.rfind("@ECHO OFF\r\n", 0), 0u);
  EXPECT_EQ(batch.find("\n"), batch.find("\r\n") + 1);
  r = RunProcess({NODLOG_NASM, "-f", "bin", "-o", tree.Path("NLWAIT.COM"),
                  tree.Path("usr/share/kestrel/dosbox/NLWAIT.ASM")},
                 {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tree.Read("usr/share/kestrel/dosbox/NLWAIT.COM"), tree.Read("NLWAIT.COM"));

  // The example as a sysop copies it: every backslash as written.
  const relay::RelaySettings example =
      relay::ReadRelayConfig(tree.Path("usr/share/kestrel/relay.toml"));
  EXPECT_EQ(example.spool, "/srv/bbs/c/NODLOG/SPOOL");
  EXPECT_EQ(example.user, "bbs");
  EXPECT_EQ(example.home, "C:\\KESTREL");
  EXPECT_EQ(example.drives, (std::map<char, std::string>{{'C', "/srv/bbs/c"}}));
  EXPECT_EQ(example.callers_bulletin, std::nullopt);
  EXPECT_EQ(
      relay::NodlogEnvironment(example, {"PATH=/bin", "KESTREL=D:\\OLD", "KESTREL_DRIVE_D=/d"}),
      (std::vector<std::string>{"PATH=/bin", "KESTREL=C:\\KESTREL", "KESTREL_DRIVE_C=/srv/bbs/c"}));

  // The unit as systemd reads it, its program the installed one; its sandboxing.
  const std::string unit = tree.Read("usr/lib/systemd/system/nodlog-relay.service");
  EXPECT_THAT(unit, HasSubstr("ExecStart=/usr/bin/nodlog-relay --config /etc/nodlog/relay.toml\n"));
  testing::ExpectCleanAndSandboxed(
      testing::CheckInstalledUnit(tree, "nodlog-relay.service", "/usr/bin/nodlog-relay"));

  // The installed relay on the example's settings, made the test board's.
  WhoBoard b(3);
  fs::create_directories(b.board.DriveC() / "NODLOG" / "SPOOL");
  std::ofstream(tree.Path("relay.toml"))
      << RelayConfigWith(tree.Read("usr/share/kestrel/relay.toml"),
                         {{"spool", (b.board.DriveC() / "NODLOG" / "SPOOL").string()},
                          {"user", "root"},
                          {"C", b.board.DriveC().string()}});
  const pid_t relay =
      StartProcess({tree.Path("usr/bin/nodlog-relay"), "--config", tree.Path("relay.toml")},
                   {"PATH=/usr/bin:/bin"}, tree.root(), tree.Path("relay.log"));
  ASSERT_GT(relay, 0);
  // It says so once it serves, its signals handled.
  EXPECT_TRUE(AwaitText(tree.Path("relay.log"), "serving"));
  kill(relay, SIGTERM);
  EXPECT_EQ(WaitProcess(relay, std::chrono::seconds(30)), 0);
  EXPECT_EQ(tree.Read("relay.log"),
            "nodlog-relay: nodlog gets home directory C:\\KESTREL, drives C: " +
                b.board.DriveC().string() + "; spool " +
                (b.board.DriveC() / "NODLOG" / "SPOOL").string() + ", nodlog " +
                tree.Path("usr/bin/nodlog") + "\nnodlog-relay: serving " +
                (b.board.DriveC() / "NODLOG" / "SPOOL").string() + " as root\n");
}

}  // namespace
}  // namespace nodlog::testing
