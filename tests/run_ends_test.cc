// The line that every end of a run other than a completed one leaves for the batch file's
// log: whole runs on the fake platform, which keeps the lines the program notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "fake_platform.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using testing::FakePlatform;
using testing::WhoBoard;
using FileOp = FakePlatform::FileOp;

TEST(RunEndsTest, EveryEndButACompletedRunLeavesOneLine) {
  const std::string opt = "C:\\KESTREL\\Kestrel.opt";
  const std::string good_options = board::StandardOptions(WhoBoard::kBulletinDir).Serialize();
  struct Case {
    const char* name;
    const char* tail;
    std::function<void(WhoBoard&, FakePlatform&)> spoil;
    int status;
    const char* line;  // empty: no line at all
  };
  const std::vector<Case> cases = {
      {"completed log-on", "1:ON", [](WhoBoard&, FakePlatform&) {}, 0, ""},
      {"PCBOARD.SYS missing", "1:ON",
       [](WhoBoard& b, FakePlatform&) {
         std::filesystem::remove(b.board.Host("C:\\PCB\\NODE1\\PCBOARD.SYS"));
       },
       5, "nodlog: node 1: C:\\PCB\\NODE1\\PCBOARD.SYS not found (exit 5)"},
      {"USERS missing", "1:ON",
       [](WhoBoard& b, FakePlatform&) {
         std::filesystem::remove(b.board.Host(WhoBoard::kUsersPath));
       },
       5, "nodlog: node 1: C:\\PCB\\MAIN\\USERS not found (exit 5)"},
      {"Kestrel.opt missing", "1:ON",
       [&](WhoBoard& b, FakePlatform&) { std::filesystem::remove(b.board.Host(opt)); }, 0,
       "nodlog: not configured: C:\\KESTREL\\Kestrel.opt not found (exit 0)"},
      {"Kestrel.opt short", "1:ON",
       [&](WhoBoard& b, FakePlatform&) { b.board.WriteFile(opt, good_options.substr(0, 284)); }, 0,
       "nodlog: not configured: C:\\KESTREL\\Kestrel.opt is 284 bytes, 285 expected (exit 0)"},
      {"Kestrel.opt long", "1:ON",
       [&](WhoBoard& b, FakePlatform&) { b.board.WriteFile(opt, good_options + "x"); }, 0,
       "nodlog: not configured: C:\\KESTREL\\Kestrel.opt is 286 bytes, 285 expected (exit 0)"},
      {"Kestrel.opt of another version", "1:ON",
       [&](WhoBoard& b, FakePlatform&) {
         b.board.WriteFile(opt, "V1.0 " + good_options.substr(5));
       },
       0,
       "nodlog: not configured: C:\\KESTREL\\Kestrel.opt has version \"V1.0 \", \"v1.0 \" "
       "expected (exit 0)"},
      {"Kestrel.cfg short", "1:ON",
       [](WhoBoard& b, FakePlatform&) {
         b.board.WriteFile("C:\\KESTREL\\Kestrel.cfg", std::string(40, ' '));
       },
       0,
       "nodlog: not configured: C:\\KESTREL\\Kestrel.cfg is 40 bytes, at least 87 expected "
       "(exit 0)"},
      {"Kestrel.dat missing", "1:ON",
       [](WhoBoard& b, FakePlatform&) {
         std::filesystem::remove(b.board.Host("C:\\KESTREL\\Kestrel.dat"));
       },
       0, "nodlog: text file C:\\KESTREL\\Kestrel.dat not found (exit 0)"},
      {"no argument", "", [](WhoBoard&, FakePlatform&) {}, 0, "nodlog: no argument (exit 0)"},
      {"bad action", "1:UP", [](WhoBoard&, FakePlatform&) {}, 0,
       "nodlog: node 1: the action of 1:UP is neither ON nor OFF (exit 0)"},
      {"node without a record", "5:ON", [](WhoBoard&, FakePlatform&) {}, 0,
       "nodlog: node 5: no record in C:\\KESTREL\\Kestrel.cfg, which holds 1 node (exit 0)"},
      {"node beyond 16 bits", "65536:ON", [](WhoBoard&, FakePlatform&) {}, 0,
       "nodlog: node 65536 is beyond the node numbers 1 to 32767 (exit 0)"},
      {"excluded caller", "1:ON",
       [](WhoBoard& b, FakePlatform&) { b.LogOn(1, 2, "14:35", "14400", "MARTIN GLOVE"); }, 0,
       "nodlog: node 1: excluded caller, nothing logged (exit 0)"},
      {"trapped failure naming a file", "1:ON",
       [](WhoBoard& b, FakePlatform&) {
         std::filesystem::remove_all(b.board.Host(WhoBoard::kBulletinDir));
       },
       76, "nodlog: node 1: Path/file access error opening: C:\\PCB\\BLT\\Who1.BLT (exit 76)"},
      {"trapped failure naming none", "1:ON",
       [](WhoBoard&, FakePlatform& p) { p.InjectFailure("Who1.BLT", FileOp::kWrite, 61); }, 61,
       "nodlog: node 1: Disk full, Error Code 0:1 on C:\\PCB\\BLT\\Who1.BLT (exit 61)"},
      {"file held through every retry", "1:ON",
       [](WhoBoard&, FakePlatform& p) {
         p.InjectFailure("USERS", FileOp::kRead, failure::kPermissionDenied, -1);
       },
       70,
       "nodlog: node 1: Permission denied opening file : C:\\PCB\\MAIN\\USERS, Tried 40 "
       "Times.  Aborting. (exit 70)"},
      {"failure while reporting", "1:ON",
       [](WhoBoard&, FakePlatform& p) {
         p.InjectFailure("Who1.BLT", FileOp::kWrite, 61);
         p.InjectFailure("KESTREL.ERR", FileOp::kOpen, failure::kPathFileAccessError, -1);
       },
       255,
       "nodlog: node 1: Error 75 while reporting error 61 on C:\\PCB\\BLT\\Who1.BLT: the log "
       "C:\\PCB\\NODE1\\KESTREL.ERR could not be written (exit 255)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhoBoard board(1);
    board.LogOn(1, 2);
    FakePlatform platform;
    c.spoil(board, platform);
    EXPECT_EQ(board.Run(platform, c.tail), c.status);
    const std::vector<std::string> want =
        std::string(c.line).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line};
    EXPECT_EQ(platform.end_notes, want);
  }
}

}  // namespace
}  // namespace nodlog
