// The relay on a spool directory, running the built nodlog on boards of the board builder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "logon_logoff_expected.h"
#include "platform_lock_holder.h"
#include "process.h"
#include "relay/relay.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

namespace fs = std::filesystem;

// The relay serving a spool on a thread of its own, nodlog run on the board with the faked
// clock of the end-to-end tests (fast, so that a retried lock passes quickly).
class RelayRun {
 public:
  RelayRun(const WhoBoard& b, const fs::path& spool) {
    relay::RelayOptions options;
    options.spool_dir = spool.string();
    options.nodlog = NODLOG_BINARY;
    options.environment = b.board.Environment("C:\\KESTREL");
    options.environment.push_back("PATH=/usr/bin:/bin");
    for (std::string& e : FakedClock("@1994-03-06 14:35:00 x40")) {
      options.environment.push_back(std::move(e));
    }
    options.log = [this](const std::string& line) {
      const std::lock_guard<std::mutex> hold(mutex_);
      log_ += line + "\n";
    };
    relay_ = std::make_unique<relay::Relay>(options);
    thread_ = std::thread([this] { relay_->Serve(); });
  }
  ~RelayRun() { Stop(); }
  RelayRun(const RelayRun&) = delete;
  RelayRun& operator=(const RelayRun&) = delete;

  // Returns once the runs under way are answered.
  void Stop() {
    if (!thread_.joinable()) return;
    relay_->Stop();
    thread_.join();
  }
  std::string Log() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return log_;
  }

 private:
  std::mutex mutex_;
  std::string log_;
  std::unique_ptr<relay::Relay> relay_;
  std::thread thread_;
};

// A board of 3 nodes with its spool directory C:\SPOOL.
struct SpoolBoard {
  SpoolBoard() : b(3), spool(b.root / "c" / "SPOOL") { fs::create_directory(spool); }

  // As the batch step writes it: under its writing name, then renamed. `age` sets the time
  // it was written that many seconds back, since two files written together may get the
  // same time stamp from the file system's clock.
  void WriteEvent(const std::string& name, const std::string& text, int age = 0) const {
    const fs::path writing = spool / fs::path(name).replace_extension(".T9");
    WriteFile(writing.filename(), text);
    if (age > 0) {
      fs::last_write_time(writing, fs::last_write_time(writing) - std::chrono::seconds(age));
    }
    fs::rename(writing, spool / name);
  }
  void WriteFile(const std::string& name, const std::string& text) const {
    b.board.WriteFile("C:\\SPOOL\\" + name, text);
  }
  std::string Read(const std::string& name) const { return b.board.ReadFile("C:\\SPOOL\\" + name); }
  bool Has(const std::string& name) const { return fs::exists(spool / name); }

  // Waits (with a bound, so that a fault fails rather than hangs) until `name` is there.
  bool Await(const std::string& name) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Has(name)) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(spool)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  WhoBoard b;
  fs::path spool;
};

class RelaySpoolTest : public ::testing::Test, public SpoolBoard {};

// A log-on and its log-off in quick succession: the log-on runs first although it is in
// the higher slot, because it was written first; the log-off only after it has ended.
TEST(RelayOrderTest, ANodesEventsRunOneAtATimeInTheOrderWritten) {
  for (const bool before_start : {true, false}) {
    SCOPED_TRACE(before_start ? "written before the relay starts" : "written while it runs");
    SpoolBoard t;
    t.b.LogOn(2, 2, "14:35", "14400");
    t.b.LogOff(2, 2, "14:50", 15);
    std::unique_ptr<RelayRun> relay;
    if (!before_start) relay = std::make_unique<RelayRun>(t.b, t.spool);
    t.WriteEvent("N2.E1", "2:ON\r\n", 2);
    t.WriteEvent("N2.E0", "2:OFF\r\n", 1);
    if (before_start) relay = std::make_unique<RelayRun>(t.b, t.spool);
    ASSERT_TRUE(t.Await("N2.A0"));
    ASSERT_TRUE(t.Await("N2.A1"));
    relay->Stop();
    EXPECT_EQ(t.Read("N2.A1"), "nodlog 2:ON: exit 0\r\n");
    EXPECT_EQ(t.Read("N2.A0"), "nodlog 2:OFF: exit 0\r\n");
    EXPECT_EQ(t.Files(), (std::vector<std::string>{"N2.A0", "N2.A1"}));
    EXPECT_EQ(t.b.WhoDat(), WhoDatAfterLogOnAndOffOfNode2());
    EXPECT_EQ(t.b.Bulletin(2), BulletinAfterLogOnAndOffOfNode2());
    EXPECT_EQ(relay->Log(),
              "nodlog-relay: N2.E1: nodlog 2:ON: exit 0\n"
              "nodlog-relay: N2.E0: nodlog 2:OFF: exit 0\n");
  }
}

// A broken event gets a failed answer with the reason and a line in the log; an unknown
// node is nodlog's to tell; the good event beside them is served all the same.
TEST_F(RelaySpoolTest, BadEventsAreAnsweredAndLoggedWhileTheOthersAreServed) {
  b.LogOn(2, 2, "14:35", "14400");
  WriteEvent("N1.E0", "LOGON\r\n");
  WriteEvent("N3.E0", "2:ON\r\n");
  WriteEvent("N9.E0", "9:ON\r\n");
  WriteEvent("N02.E0", "2:ON\r\n");
  WriteEvent("N2.E0", "2:ON\r\n");
  RelayRun relay(b, spool);
  for (const char* answer : {"N1.F0", "N3.F0", "N9.F0", "N2.A0"}) ASSERT_TRUE(Await(answer));
  relay.Stop();

  EXPECT_EQ(Read("N1.F0"), "node 1: N1.E0 is no event of node 1 (1:ON or 1:OFF): \"LOGON..\"\r\n");
  EXPECT_EQ(Read("N3.F0"), "node 3: N3.E0 is no event of node 3 (3:ON or 3:OFF): \"2:ON..\"\r\n");
  EXPECT_EQ(
      Read("N9.F0"),
      "nodlog 9:ON: exit 0\r\n"
      "nodlog: node 9: no record in C:\\KESTREL\\Kestrel.cfg, which holds 3 nodes (exit 0)\r\n");
  EXPECT_EQ(Read("N2.A0"), "nodlog 2:ON: exit 0\r\n");
  EXPECT_NE(b.Bulletin(2).find("JOHN DOE"), std::string::npos);
  EXPECT_EQ(Files(), (std::vector<std::string>{"N02.E0", "N1.F0", "N2.A0", "N3.F0", "N9.F0"}));
  const std::string log = relay.Log();
  for (const char* line :
       {"nodlog-relay: N02.E0: not an event name (N<node>.E<slot>, upper case); left alone\n",
        "nodlog-relay: N1.E0: node 1: N1.E0 is no event of node 1 (1:ON or 1:OFF): \"LOGON..\"\n",
        "nodlog-relay: N9.E0: nodlog: node 9: no record in C:\\KESTREL\\Kestrel.cfg, which holds 3 "
        "nodes (exit 0)\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

// A relay that was killed leaves files behind: an event taken but not answered is answered
// with how its run ended when that was kept, else as not known, and never run again; one
// taken and answered is only tidied; a half-written answer or status is dropped and its
// event, still waiting, is run.
TEST_F(RelaySpoolTest, AtStartWhatAnEarlierRelayLeftIsNeitherLostNorRunTwice) {
  b.LogOn(1, 2, "14:35", "14400");
  b.LogOn(2, 2, "14:35", "14400");
  WriteFile("N2.R0", "2:ON\r\n");
  WriteFile("N2.X0", "exit 0\n");
  WriteFile("N2.R1", "2:OFF\r\n");
  WriteFile("N2.S1", "exit 5\nnodlog: node 2: C:\\PCB\\NODE2\\PCBOARD.SYS not found (exit 5)\n");
  WriteFile("N3.R4", "3:ON\r\n");
  WriteFile("N3.A4", "nodlog 3:ON: exit 0\r\n");
  WriteFile("N1.W0", "nodlog 1");
  WriteEvent("N1.E0", "1:ON\r\n");
  RelayRun relay(b, spool);
  ASSERT_TRUE(Await("N2.F0"));
  ASSERT_TRUE(Await("N2.F1"));
  ASSERT_TRUE(Await("N1.A0"));
  relay.Stop();
  EXPECT_EQ(Read("N2.F0"),
            "node 2: N2.R0 (2:ON) was being run when the relay stopped; how it ended is not "
            "known; not run again\r\n");
  EXPECT_EQ(Read("N2.F1"),
            "nodlog 2:OFF: exit 5\r\n"
            "nodlog: node 2: C:\\PCB\\NODE2\\PCBOARD.SYS not found (exit 5)\r\n");
  EXPECT_EQ(Read("N3.A4"), "nodlog 3:ON: exit 0\r\n");
  EXPECT_EQ(Read("N1.A0"), "nodlog 1:ON: exit 0\r\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"N1.A0", "N2.F0", "N2.F1", "N3.A4"}));
  EXPECT_FALSE(b.board.Exists(WhoBoard::BulletinFile(2)));
  EXPECT_TRUE(b.board.Exists(WhoBoard::BulletinFile(1)));
}

// Node 1's nodlog waits on a PCBOARD.SYS locked by another process: node 2 is served
// meanwhile, node 1's next event waits its turn. A stop then lets the run under way end and
// be answered, and leaves the waiting event to the next relay.
TEST_F(RelaySpoolTest, NodesRunAtOnceAndAStopFinishesTheRunUnderWay) {
  b.LogOn(1, 3, "14:40", "9600");
  b.LogOff(1, 3, "14:55", 15);
  b.LogOn(2, 2, "14:35", "14400");
  auto holder = std::make_unique<LockHolder>(b.board.Host(WhoBoard::NodeDir(1) + "\\PCBOARD.SYS"),
                                             LockHolder::Kind::kRecord, F_WRLCK);
  auto relay = std::make_unique<RelayRun>(b, spool);
  WriteEvent("N1.E0", "1:ON\r\n");
  ASSERT_TRUE(Await("N1.R0"));
  WriteEvent("N1.E1", "1:OFF\r\n");
  WriteEvent("N2.E0", "2:ON\r\n");
  ASSERT_TRUE(Await("N2.A0"));
  EXPECT_TRUE(Has("N1.R0"));
  EXPECT_TRUE(Has("N1.E1"));

  std::thread stopper([&] { relay->Stop(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  holder.reset();
  stopper.join();
  EXPECT_EQ(Read("N1.A0"), "nodlog 1:ON: exit 0\r\n");
  EXPECT_TRUE(Has("N1.E1"));
  EXPECT_FALSE(Has("N1.R1"));

  relay.reset();
  relay = std::make_unique<RelayRun>(b, spool);
  ASSERT_TRUE(Await("N1.A1"));
  relay->Stop();
  EXPECT_EQ(Read("N1.A1"), "nodlog 1:OFF: exit 0\r\n");
  EXPECT_NE(b.Bulletin(1).find("Time off : 14:55"), std::string::npos) << b.Bulletin(1);
}

// What a host program or a fault leaves in the spool never leads the relay outside it and
// never stalls it: a link or a FIFO planted as an answer's temporary name while nodlog runs,
// a directory, a link or a lower-case name where an event would be, an event of more than
// 256 bytes. Each gets an answer or one line of the log naming it, and is left alone; the
// other events are served, and a relay started later finds nothing to answer again.
TEST_F(RelaySpoolTest, NoEntryOfTheSpoolLeadsOutOfItOrStallsIt) {
  b.LogOn(1, 3, "14:40", "9600");
  b.LogOn(2, 2, "14:35", "14400");
  b.board.WriteFile("C:\\OUTSIDE.TXT", "keep\r\n");
  fs::create_directory(spool / "N3.E0");
  fs::create_symlink(b.root / "nothing", spool / "N2.E5");
  WriteEvent("n2.e7", "2:ON\r\n");
  WriteEvent("N2.e8", "2:ON\r\n");
  WriteEvent("N3.E1", "3:ON" + std::string(300, ' ') + "\r\n");
  auto holder = std::make_unique<LockHolder>(b.board.Host(WhoBoard::NodeDir(1) + "\\PCBOARD.SYS"),
                                             LockHolder::Kind::kRecord, F_WRLCK);
  auto relay = std::make_unique<RelayRun>(b, spool);
  WriteEvent("N1.E0", "1:ON\r\n");
  ASSERT_TRUE(Await("N1.R0"));
  fs::create_symlink(b.board.DriveC() / "OUTSIDE.TXT", spool / "N1.W0");
  ASSERT_EQ(mkfifo((spool / "N2.W0").c_str(), 0644), 0);
  WriteEvent("N2.E0", "2:ON\r\n");
  ASSERT_TRUE(Await("N2.A0"));
  ASSERT_TRUE(Await("N3.F1"));
  holder.reset();
  ASSERT_TRUE(Await("N1.A0"));
  relay->Stop();

  EXPECT_EQ(b.board.ReadFile("C:\\OUTSIDE.TXT"), "keep\r\n");
  EXPECT_EQ(Read("N1.A0"), "nodlog 1:ON: exit 0\r\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(spool / "N1.A0")));
  EXPECT_EQ(Read("N2.A0"), "nodlog 2:ON: exit 0\r\n");
  EXPECT_EQ(Read("N3.F1"), "node 3: N3.E1 is longer than 256 bytes: no event\r\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"N1.A0", "N2.A0", "N2.E5", "N2.e8", "N3.E0", "N3.F1",
                                               "n2.e7"}));
  const std::string log = relay->Log();
  for (const char* line : {
           "nodlog-relay: N3.E0: is a directory, not an event file; left alone\n",
           "nodlog-relay: N2.E5: is a symbolic link, not an event file; left alone\n",
           "nodlog-relay: n2.e7: not an event name (N<node>.E<slot>, upper case); left alone\n",
           "nodlog-relay: N2.e8: not an event name (N<node>.E<slot>, upper case); left alone\n",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once: " << line;
  }

  relay.reset();
  relay = std::make_unique<RelayRun>(b, spool);
  relay->Stop();
  EXPECT_EQ(Files(), (std::vector<std::string>{"N1.A0", "N2.A0", "N2.E5", "N2.e8", "N3.E0", "N3.F1",
                                               "n2.e7"}));
  EXPECT_EQ(relay->Log().find("not run again"), std::string::npos) << relay->Log();
}

// A second relay on a spool that one serves refuses to start, naming the process.
TEST_F(RelaySpoolTest, OneRelayServesASpool) {
  auto relay = std::make_unique<RelayRun>(b, spool);
  relay::RelayOptions options;
  options.spool_dir = spool.string();
  options.nodlog = NODLOG_BINARY;
  try {
    relay::Relay second(options);
    ADD_FAILURE() << "a second relay started";
  } catch (const relay::RelayError& e) {
    EXPECT_EQ(std::string(e.what()),
              spool.string() + " is served by another nodlog-relay, process " +
                  std::to_string(getpid()) + "; only one relay may serve a spool: not starting");
  }
  relay.reset();
  relay::Relay after(options);  // once it has ended, another may
}

TEST(RelayTest, AMissingSpoolDirectoryIsAnError) {
  relay::RelayOptions options;
  options.spool_dir = "/nonexistent/spool";
  options.nodlog = NODLOG_BINARY;
  EXPECT_THROW(relay::Relay{options}, relay::RelayError);
}

}  // namespace
}  // namespace nodlog::testing
