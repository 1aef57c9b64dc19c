// A node in Debian's DOSBox, headless, reaching nodlog through the relay with the shipped
// batch files and the shipped settings: as PCBoard would, a DOS batch file copies the
// caller's PCBOARD.SYS into the node's directory, then runs the log-on step, then the log-off
// step.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "logon_logoff_expected.h"
#include "process.h"
#include "relay_config_file.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

namespace fs = std::filesystem;

class RelayDosboxTest : public ::testing::Test {
 protected:
  // Node 2's caller as PCBoard leaves it: PCBOARD.SYS prepared in C:\PREP for the DOS side
  // to copy, the caller log holding the whole call; the shipped files in C:\NODLOG.
  RelayDosboxTest() : b(3) {
    b.LogOn(2, 2, "14:35", "14400");
    b.LogOff(2, 2, "14:50", 15);
    const fs::path sys = b.board.Host(WhoBoard::NodeDir(2) + "\\PCBOARD.SYS");
    fs::create_directory(b.board.DriveC() / "PREP");
    fs::rename(sys, b.board.DriveC() / "PREP" / "PCBOARD.SYS");
    fs::create_directories(b.board.DriveC() / "NODLOG" / "SPOOL");
    for (const char* file : {"NLEVENT.BAT", "NLON.BAT", "NLOFF.BAT", "NLWAIT.COM"}) {
      fs::copy_file(fs::path(NODLOG_SOURCE_DIR) / "packaging" / "dosbox" / file,
                    b.board.DriveC() / "NODLOG" / file);
    }
    b.board.WriteFile("C:\\NODE2.BAT",
                      "@ECHO OFF\r\n"
                      "COPY C:\\PREP\\PCBOARD.SYS C:\\PCB\\NODE2\\PCBOARD.SYS\r\n"
                      "CALL C:\\NODLOG\\NLON.BAT 2\r\n"
                      "CALL C:\\NODLOG\\NLOFF.BAT 2\r\n");
  }
  ~RelayDosboxTest() override { StopRelay(); }

  std::vector<std::string> Environment() const {
    return {"PATH=/usr/bin:/bin", "HOME=" + b.root.string()};  // DOSBox keeps its settings there
  }

  // The relay as the service runs it: the shipped settings, made this board's.
  void StartRelay() {
    std::ifstream shipped(fs::path(NODLOG_SOURCE_DIR) / "packaging" / "relay.toml");
    const std::string example{std::istreambuf_iterator<char>(shipped),
                              std::istreambuf_iterator<char>()};
    const fs::path config = b.root / "relay.toml";
    std::ofstream(config) << RelayConfigWith(
        example, {{"spool", (b.board.DriveC() / "NODLOG" / "SPOOL").string()},
                  {"user", "root"},
                  {"C", b.board.DriveC().string()}});
    std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
    for (std::string& e : FakedClock("@1994-03-06 14:35:00")) env.push_back(std::move(e));
    relay_ = StartProcess({NODLOG_RELAY_BINARY, "--config", config.string()}, env, b.root.string(),
                          (b.root / "relay.log").string());
    ASSERT_GT(relay_, 0);
  }
  // SIGTERM: the relay ends once its runs are answered, with status 0.
  int StopRelay() {
    if (relay_ <= 0) return -1;
    kill(relay_, SIGTERM);
    const int status = WaitProcess(relay_, std::chrono::seconds(60));
    relay_ = -1;
    return status;
  }

  // Runs the node's batch file in DOSBox with the answer waited for at most `wait` seconds
  // (NLWAIT unset when empty); the exit status of DOSBox.
  int RunNode(const std::string& wait) {
    const fs::path conf = b.root / "dosbox.conf";
    std::ofstream(conf) << "[sdl]\noutput=surface\n"
                           "[dosbox]\nmemsize=4\n"
                           "[mixer]\nnosound=true\n"
                           "[speaker]\npcspeaker=false\n"
                           "[autoexec]\n"
                           "mount c "
                        << b.board.DriveC().string() << "\nc:\n"
                        << (wait.empty() ? "" : "SET NLWAIT=" + wait + "\n")
                        << "CALL C:\\NODE2.BAT\nexit\n";
    std::vector<std::string> env = Environment();
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    const pid_t dosbox = StartProcess({NODLOG_DOSBOX, "-conf", conf.string(), "-exit"}, env,
                                      b.root.string(), (b.root / "dosbox.log").string());
    return WaitProcess(dosbox, std::chrono::seconds(120));
  }

  std::vector<std::string> Spool() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(b.board.DriveC() / "NODLOG" / "SPOOL")) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  WhoBoard b;
  pid_t relay_ = -1;
};

TEST_F(RelayDosboxTest, TheNodesLogOnAndLogOffAreLoggedThroughTheRelay) {
  StartRelay();
  ASSERT_EQ(RunNode(""), 0);
  EXPECT_EQ(StopRelay(), 0);
  EXPECT_EQ(b.WhoDat(), WhoDatAfterLogOnAndOffOfNode2());
  EXPECT_EQ(b.Bulletin(2), BulletinAfterLogOnAndOffOfNode2());
  EXPECT_EQ(b.board.ReadFile("C:\\PCB\\NODE2\\PCBOARD.SYS"),
            b.board.ReadFile("C:\\PREP\\PCBOARD.SYS"));
  EXPECT_EQ(Spool(), std::vector<std::string>{});  // every answer read and removed
  EXPECT_FALSE(b.board.Exists("C:\\NODLOG\\NLEVENT.LOG"));
}

// With no relay the batch step gives up after its wait (one digit will do), says so, and
// PCBoard goes on; the events stay, and a relay started later runs them in order. An answer
// of an earlier event that lands after the step's DEL (a directory N2.A0 here, which DEL
// leaves) is never taken for the new event's: the step passes over its slot.
TEST_F(RelayDosboxTest, WithoutTheRelayTheBatchStepGivesUpAndTheEventsWait) {
  fs::create_directory(b.board.DriveC() / "NODLOG" / "SPOOL" / "N2.A0");
  ASSERT_EQ(RunNode("2"), 0);
  EXPECT_EQ(b.board.ReadFile("C:\\NODLOG\\NLEVENT.LOG"),
            "nodlog-relay gave no answer in 2 seconds: node 2 ON waits in C:\\NODLOG\\SPOOL\r\n"
            "nodlog-relay gave no answer in 2 seconds: node 2 OFF waits in C:\\NODLOG\\SPOOL\r\n");
  EXPECT_EQ(Spool(), (std::vector<std::string>{"N2.A0", "N2.E1", "N2.E2"}));
  EXPECT_FALSE(b.board.Exists(WhoBoard::BulletinFile(2)));

  StartRelay();
  const fs::path last = b.board.DriveC() / "NODLOG" / "SPOOL" / "N2.A2";
  for (int i = 0; i < 6000 && !fs::exists(last); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(StopRelay(), 0);
  EXPECT_EQ(Spool(), (std::vector<std::string>{"N2.A0", "N2.A1", "N2.A2"}));
  EXPECT_EQ(b.WhoDat(), WhoDatAfterLogOnAndOffOfNode2());
  EXPECT_EQ(b.Bulletin(2), BulletinAfterLogOnAndOffOfNode2());
}

}  // namespace
}  // namespace nodlog::testing
