// Many nodes running the built program at the same moment on one board, as a busy
// multi-node system does: nothing lost, every record and every bulletin right.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bulletin_text.h"
#include "nodlog_process.h"
#include "support/strings.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

using std::string_literals::operator""s;

constexpr size_t kRecord = 69;
// The faked clock's day (03-06-1994) as Who.dat stores it.
const std::string kDayStamp = "\x41\x00"s;
const std::string kEmpty = std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;

// Node n's caller: USERS record 2, 3 or 4.
uint16_t CallerOf(int node) { return static_cast<uint16_t>(2 + node % 3); }

// The host paths of every error log on the board.
std::vector<std::string> ErrorLogs(const WhoBoard& b) {
  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(b.root)) {
    if (UpperCase(entry.path().filename().string()) == "KESTREL.ERR") {
      logs.push_back(entry.path().string());
    }
  }
  return logs;
}

// All nodes log on at once to a board that has no Who.dat yet, then all log off at once.
class NodesAtOnceTest : public ::testing::TestWithParam<int> {};

TEST_P(NodesAtOnceTest, LogOnsThenLogOffsAtOnceOnANewWhoDat) {
  const int nodes = GetParam();
  WhoBoard b(nodes);
  const auto users = WhoBoard::Users();
  for (int node = 1; node <= nodes; ++node) b.LogOn(node, CallerOf(node), "14:35", "9600");
  std::vector<pid_t> pids;
  for (int node = 1; node <= nodes; ++node) pids.push_back(Start(b, std::to_string(node) + ":ON"));
  for (int node = 1; node <= nodes; ++node) EXPECT_EQ(Wait(pids[node - 1]), 0) << node;

  std::string who = b.WhoDat();
  ASSERT_EQ(who.size(), kRecord * nodes);
  for (int node = 1; node <= nodes; ++node) {
    const uint16_t record = CallerOf(node);
    const board::User& u = users[record - 1];
    const uint16_t pos = static_cast<uint16_t>(400 * (record - 1) + 1);
    EXPECT_EQ(who.substr(kRecord * (node - 1), kRecord),
              kDayStamp + std::string(10, '\0') + FitField(u.name, 25) + FitField(u.city, 24) +
                  static_cast<char>(u.security) + "9600 " + static_cast<char>(pos & 0xFF) +
                  static_cast<char>(pos >> 8))
        << node;
  }

  for (int node = 1; node <= nodes; ++node) b.LogOff(node, CallerOf(node), "14:50", 15);
  pids.clear();
  for (int node = 1; node <= nodes; ++node) {
    pids.push_back(Start(b, std::to_string(node) + ":OFF"));
  }
  for (int node = 1; node <= nodes; ++node) EXPECT_EQ(Wait(pids[node - 1]), 0) << node;
  who = b.WhoDat();
  ASSERT_EQ(who.size(), kRecord * nodes);
  for (int node = 1; node <= nodes; ++node) {
    EXPECT_EQ(who.substr(kRecord * (node - 1), kRecord), kDayStamp + kEmpty) << node;
    std::vector<std::string> lines = HeaderLines(node);
    lines.push_back(CallerLine(users[CallerOf(node) - 1], "14:35", "9600"));
    for (const auto& line : LogOffLines("14:50", "15")) lines.push_back(line);
    EXPECT_EQ(b.Bulletin(node), Text(lines)) << node;
  }
  EXPECT_EQ(ErrorLogs(b), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Nodes, NodesAtOnceTest, ::testing::Values(64, 256));

// 64 nodes each log on and off 20 times, all nodes at the same time: every call is in its
// node's bulletin once, every record ends empty.
TEST(LoadTest, SixtyFourNodesTwentyRoundsEachAllAtOnce) {
  constexpr int kNodes = 64;
  constexpr int kRounds = 20;
  WhoBoard b(kNodes);
  for (int node = 1; node <= kNodes; ++node) b.MakeNode(node);
  const auto users = WhoBoard::Users();

  // One thread per node plays PCBoard for it: the node's files, then the run, in turn.
  std::vector<std::vector<int>> statuses(kNodes + 1);
  std::vector<std::thread> threads;
  for (int node = 1; node <= kNodes; ++node) {
    threads.emplace_back([&b, &statuses, node] {
      for (int round = 1; round <= kRounds; ++round) {
        b.LogOn(node, CallerOf(node), "14:35", "9600");
        statuses[node].push_back(RunProcess(b, std::to_string(node) + ":ON"));
        b.LogOff(node, CallerOf(node), "14:50", 15);
        statuses[node].push_back(RunProcess(b, std::to_string(node) + ":OFF"));
      }
    });
  }
  for (auto& t : threads) t.join();

  const std::string who = b.WhoDat();
  ASSERT_EQ(who.size(), kRecord * kNodes);
  for (int node = 1; node <= kNodes; ++node) {
    EXPECT_EQ(statuses[node], std::vector<int>(size_t{2} * kRounds, 0)) << node;
    EXPECT_EQ(who.substr(kRecord * (node - 1), kRecord), kDayStamp + kEmpty) << node;
    std::vector<std::string> lines = HeaderLines(node);
    for (int round = 1; round <= kRounds; ++round) {
      lines.push_back(CallerLine(users[CallerOf(node) - 1], "14:35", "9600"));
      for (const auto& line : LogOffLines("14:50", "15")) lines.push_back(line);
    }
    EXPECT_EQ(b.Bulletin(node), Text(lines)) << node;
  }
  EXPECT_EQ(ErrorLogs(b), std::vector<std::string>{});
}

}  // namespace
}  // namespace nodlog::testing
