// A board on two machines that share its directory over a network file system: a GlusterFS
// volume on this machine, mounted twice, each mount standing for one machine. Each node
// runs on one machine, with its PCBoard files written there.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "glusterfs_volume.h"
#include "nodlog_process.h"
#include "platform_lock_holder.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

namespace fs = std::filesystem;

// Node n's caller: USERS record 2, 3 or 4.
uint16_t CallerOf(int node) { return static_cast<uint16_t>(2 + node % 3); }

// Every file under `dir` by its path below it, with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), dir).string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// 48 nodes, the first half on one machine and the second on the other, log on at once,
// then log off at once, `rounds` times; the exit statuses of every run in order.
std::vector<int> RunRounds(WhoBoard& first, WhoBoard& second, int nodes, int rounds) {
  auto on = [&](int node) -> WhoBoard& { return node <= nodes / 2 ? first : second; };
  std::vector<int> statuses;
  for (int round = 1; round <= rounds; ++round) {
    for (const bool log_on : {true, false}) {
      std::vector<pid_t> pids;
      for (int node = 1; node <= nodes; ++node) {
        if (log_on) {
          on(node).LogOn(node, CallerOf(node), "14:35", "9600");
        } else {
          on(node).LogOff(node, CallerOf(node), "14:50", 15);
        }
      }
      for (int node = 1; node <= nodes; ++node) {
        pids.push_back(Start(on(node), std::to_string(node) + (log_on ? ":ON" : ":OFF")));
      }
      for (pid_t pid : pids) statuses.push_back(Wait(pid));
    }
  }
  return statuses;
}

TEST(NetworkFileSystemTest, FortyEightNodesOnTwoMountsWriteWhatOneDiskHolds) {
  constexpr int kNodes = 48;
  constexpr int kRounds = 3;
  GlusterVolume volume("127.0.1.17");
  ASSERT_TRUE(volume.ready()) << volume.error();
  {
    WhoBoard shared(kNodes, volume.Mount(0) / "board", true);
    WhoBoard other(kNodes, volume.Mount(1) / "board", false);
    for (int node = 1; node <= kNodes; ++node) (node <= kNodes / 2 ? shared : other).MakeNode(node);
    const std::vector<int> statuses = RunRounds(shared, other, kNodes, kRounds);
    EXPECT_EQ(statuses, std::vector<int>(size_t{2} * kRounds * kNodes, 0));

    WhoBoard local(kNodes);
    for (int node = 1; node <= kNodes; ++node) local.MakeNode(node);
    ASSERT_EQ(RunRounds(local, local, kNodes, kRounds), statuses);

    // What the server holds, read from the brick after every run has ended.
    const auto expected = Files(local.board.DriveC());
    const auto got = Files(volume.Brick() / "board" / "c");
    EXPECT_EQ(got.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      const auto it = got.find(name);
      ASSERT_NE(it, got.end()) << name;
      EXPECT_EQ(it->second, bytes) << name;
    }
    for (const auto& [name, bytes] : got) {
      EXPECT_EQ(fs::path(name).filename().string().find("KESTREL.ERR"), std::string::npos)
          << name << ":\n"
          << bytes;
    }
  }
}

// A whole-file write lock, as a DOS program on the other machine takes it, held through one
// mount while a log-on runs through the other: the file is found, its reads are retried,
// and the run completes once the lock is let go.
TEST(NetworkFileSystemTest, ALockFromTheOtherMachineIsWaitedOut) {
  GlusterVolume volume("127.0.1.18");
  ASSERT_TRUE(volume.ready()) << volume.error();
  const std::vector<std::string> files = {"C:\\PCB\\NODE1\\PCBOARD.SYS", WhoBoard::kUsersPath};
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    SCOPED_TRACE(file);
    const std::string dir = "board" + std::to_string(i);
    WhoBoard holder_side(1, volume.Mount(0) / dir, true);
    WhoBoard node_side(1, volume.Mount(1) / dir, false);
    node_side.LogOn(1, 2);
    std::optional<LockHolder> holder;
    holder.emplace(holder_side.board.Host(file).string(), LockHolder::Kind::kRecord, F_WRLCK, 0, 0);
    ASSERT_TRUE(holder->held());

    const pid_t run = Start(node_side, "1:ON", "", 10);
    const auto retried = [&] {
      return (node_side.board.ReadFile("\\KESTREL.ERR") +
              node_side.board.ReadFile("\\PCB\\NODE1\\KESTREL.ERR"))
                 .find("ReTry #1") != std::string::npos;
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!retried() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(retried());
    holder.reset();
    EXPECT_EQ(Wait(run), 0);
    EXPECT_NE(node_side.Bulletin(1).find("JOHN DOE"), std::string::npos);
  }
}

}  // namespace
}  // namespace nodlog::testing
