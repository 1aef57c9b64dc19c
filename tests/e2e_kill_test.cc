// The built program killed (SIGKILL) at random moments of log-ons and log-offs, as a power
// cut or a sysop's reboot would. After each kill the files hold only whole records and whole
// lines, and the next run on the node works and leaves them right. (A kill between the
// bulletin's append and the Who.dat write makes the rerun write its lines a second time.)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bulletin_text.h"
#include "nodlog_process.h"
#include "support/strings.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

constexpr size_t kRecord = 69;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// What is wrong with a bulletin that may have been cut by a kill: empty, or whole CR LF lines
// that begin with the whole header (its date line on 03-06-1994).
std::string BulletinProblem(const std::string& text, int node) {
  if (text.empty()) return "";
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
    return "the last line is cut";
  }
  const std::vector<std::string> header = HeaderLines(node);
  const std::vector<std::string> lines = Lines(text);
  for (size_t i = 0; i < header.size(); ++i) {
    if (i >= lines.size() || lines[i] != header[i]) {
      return "header line " + std::to_string(i + 1) + " is missing or wrong";
    }
  }
  for (size_t i = header.size(); i < lines.size(); ++i) {
    if (lines[i] == header[0]) return "a second header starts at line " + std::to_string(i + 1);
  }
  return "";
}

uint16_t UserPos(const std::string& record) {
  return static_cast<uint16_t>(static_cast<uint8_t>(record[67]) |
                               (static_cast<uint8_t>(record[68]) << 8));
}

TEST(KillTest, AKillAtAnyMomentLeavesWholeRecordsAndLinesAndTheNextRunWorks) {
  constexpr int kNodes = 3;
  constexpr int kKills = 240;
  // A low line limit, so that the bulletin is restarted (deleted, header written) often.
  WhoBoard b(kNodes, 24);
  const auto users = WhoBoard::Users();

  // How long a whole run takes here (the quickest of a few): the kills fall anywhere from
  // its start to a little past its end.
  b.LogOn(1, 2);
  int64_t run_us = 0;
  for (int i = 0; i < 5; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RunProcess(b, "1:ON"), 0);
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    run_us = i == 0 ? us : std::min(run_us, us);
  }
  bool on_line[kNodes + 1] = {false, true, false, false};
  uint16_t caller[kNodes + 1] = {0, 2, 0, 0};  // the USERS record on line

  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> pick_node(1, kNodes);
  std::uniform_int_distribution<int64_t> moment(0, run_us * 11 / 10);
  for (int kill_number = 1; kill_number <= kKills; ++kill_number) {
    const int node = pick_node(random);
    const bool log_on = !on_line[node];
    if (log_on) caller[node] = static_cast<uint16_t>(2 + (kill_number + node) % 3);
    const uint16_t record = caller[node];
    const std::string tail = std::to_string(node) + (log_on ? ":ON" : ":OFF");
    if (log_on) {
      b.LogOn(node, record);
    } else {
      b.LogOff(node, record);
    }
    SCOPED_TRACE("kill " + std::to_string(kill_number) + ": " + tail);

    const std::string before = b.WhoDat();
    const pid_t pid = Start(b, tail);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    Kill(pid);

    const std::string who = b.WhoDat();
    ASSERT_EQ(who.size() % kRecord, 0u) << "Who.dat holds part of a record";
    if (before.size() == kRecord * kNodes) {
      ASSERT_EQ(who.size(), before.size());
      for (int other = 1; other <= kNodes; ++other) {
        if (other == node) continue;
        ASSERT_EQ(who.substr(kRecord * (other - 1), kRecord),
                  before.substr(kRecord * (other - 1), kRecord))
            << "node " << other << "'s record changed";
      }
    }
    ASSERT_EQ(BulletinProblem(b.Bulletin(node), node), "") << "after the kill";
    const bool left_lines_to_write =
        who.size() < kRecord * kNodes || UserPos(who.substr(kRecord * (node - 1), kRecord)) > 1;

    // The next run of the same event.
    const std::string errors = (b.root / "errors.txt").string();
    ASSERT_EQ(Wait(Start(b, tail, "", 1, errors)), 0)
        << std::string(std::istreambuf_iterator<char>(std::ifstream(errors).rdbuf()), {});
    const std::string after = b.WhoDat();
    ASSERT_EQ(after.size(), kRecord * kNodes);
    const std::string mine = after.substr(kRecord * (node - 1), kRecord);
    EXPECT_EQ(mine.substr(0, 2), std::string("\x41\x00", 2)) << "the day stamp of day 65";
    const std::string bulletin = b.Bulletin(node);
    ASSERT_EQ(BulletinProblem(bulletin, node), "") << "after the next run";
    const std::vector<std::string> lines = Lines(bulletin);
    if (log_on) {
      EXPECT_EQ(mine.substr(12, 25), FitField(users[record - 1].name, 25));
      EXPECT_EQ(UserPos(mine), 400 * (record - 1) + 1);
      EXPECT_EQ(lines.back(), CallerLine(users[record - 1], "14:35", "14400"));
    } else {
      EXPECT_EQ(mine.substr(2),
                std::string(10, '\0') + std::string(55, ' ') + std::string(2, '\0'));
      if (left_lines_to_write) {
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                  LogOffLines("14:50", "15"));
      }
    }
    on_line[node] = log_on;
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace nodlog::testing
