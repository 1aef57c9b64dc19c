// The nodlog-relay command itself: its arguments, its ends, and what the package installs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog::testing {
namespace {

using ::testing::HasSubstr;

TEST(RelayProgramTest, BadArgumentsAndAnUnwatchableSpoolEndWithTheirStatus) {
  const std::filesystem::path dir = MakeTempDir("nodlog-relay");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{}, 2, "Usage: nodlog-relay"},
      {{"--frobnicate", dir.string()}, 2, "unexpected argument: --frobnicate"},
      {{dir.string(), dir.string()}, 2, "unexpected argument"},
      {{"--nodlog", (dir / "none").string(), dir.string()}, 2, "cannot run"},
      {{(dir / "missing").string()}, 1, "No such file or directory"},
      {{NODLOG_BINARY}, 1, "not a directory"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {NODLOG_RELAY_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.says);
    const ProcessResult r = RunProcess(argv, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_THAT(r.err, HasSubstr(c.says));
  }
  std::filesystem::remove_all(dir);
}

// Installed, the relay runs the nodlog beside it; the unit, the manual page and the DOS side
// come along, the batch files with their CR LF line ends.
TEST(RelayProgramTest, TheInstallHoldsTheRelayItsUnitAndTheDosSide) {
  TempTree tree;
  ProcessResult r = RunProcess(
      {NODLOG_CMAKE_COMMAND, "--install", NODLOG_BUILD_DIR, "--prefix", tree.Path("usr")},
      {"PATH=/usr/bin:/bin"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* f : {"bin/nodlog-relay", "share/man/man1/nodlog-relay.1.gz",
                        "lib/systemd/system/nodlog-relay.service", "share/kestrel/dosbox/NLON.BAT",
                        "share/kestrel/dosbox/NLOFF.BAT", "share/kestrel/dosbox/NLWAIT.ASM",
                        "share/kestrel/dosbox/dosbox-node.conf"}) {
    EXPECT_TRUE(std::filesystem::exists(tree.Path(std::string("usr/") + f))) << f;
  }
  EXPECT_EQ(tree.Read("usr/share/kestrel/dosbox/NLWAIT.COM"),
            "\xB4\x86\x31\xC9\xB1\x0F\xBA\x40\x42\xCD\x15\xC3");
  const std::string batch = tree.Read("usr/share/kestrel/dosbox/NLEVENT.BAT");
  EXPECT_EQ(batch.rfind("@ECHO OFF\r\n", 0), 0u);
  EXPECT_EQ(batch.find("\n"), batch.find("\r\n") + 1);
  EXPECT_THAT(tree.Read("usr/lib/systemd/system/nodlog-relay.service"),
              HasSubstr("ExecStart=/usr/bin/nodlog-relay ${NODLOG_SPOOL}\n"));

  tree.MakeDir("spool");
  const pid_t relay = StartProcess({tree.Path("usr/bin/nodlog-relay"), tree.Path("spool")},
                                   {"PATH=/usr/bin:/bin"}, tree.root(), tree.Path("relay.log"));
  ASSERT_GT(relay, 0);
  // It says so once it serves, its signals handled.
  for (int i = 0; i < 3000 && tree.Read("relay.log").find("serving") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(relay, SIGTERM);
  EXPECT_EQ(WaitProcess(relay, std::chrono::seconds(30)), 0);
  EXPECT_THAT(tree.Read("relay.log"), HasSubstr("with " + tree.Path("usr/bin/nodlog") + "\n"));
}

}  // namespace
}  // namespace nodlog::testing
