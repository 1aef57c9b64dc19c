// The error trap inside whole runs of the program on the fake platform.

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using testing::FakePlatform;
using testing::WhoBoard;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

const std::string kStars(63, '*');
const std::string kStamp = "03-06-94 (14:35) KestrelKit v1.0";

// Reading the environment fails once with `number`: during the start-up (before the command
// tail is read) or afterwards, inside the who-called run.
class EnvironmentFails : public FakePlatform {
 public:
  EnvironmentFails(int16_t number, bool after_tail) : number_(number), after_tail_(after_tail) {}
  std::string CommandTail() override {
    tail_read_ = true;
    return FakePlatform::CommandTail();
  }
  std::vector<std::string> Environment() override {
    if (!failed_ && tail_read_ == after_tail_) {
      failed_ = true;
      throw Failure{number_};
    }
    return FakePlatform::Environment();
  }

 private:
  int16_t number_;
  bool after_tail_;
  bool tail_read_ = false;
  bool failed_ = false;
};

TEST(TrapRunTest, FindHomeDirIsServedByFrontEndTrapAtStartUpAndByRunTrapLater) {
  struct Case {
    bool after_tail;
    const char* first;
    const char* code_line;  // WhereCode 66 in the main sequence, 1 after the start-up check
    FileAccess log_access;
  } cases[] = {
      {false, "Too many files open", "  Error Code 0:66", FileAccess::kReadWrite},
      {true, "Too many files", "  Error Code 0:1", FileAccess::kWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    WhoBoard board(1);
    board.LogOn(1, 2);
    EnvironmentFails platform(failure::kTooManyFiles, c.after_tail);
    EXPECT_EQ(board.Run(platform, "1:ON"), 67);
    // The node's record is not read yet: the log is in the root of the current drive.
    EXPECT_EQ(board.board.ReadFile("\\KESTREL.ERR"), Lines({kStars, kStamp, c.first, c.code_line}));
    EXPECT_EQ(platform.opens.back().path, "\\KESTREL.ERR");
    EXPECT_EQ(platform.opens.back().access, c.log_access);
    EXPECT_EQ(platform.screen.RowText(12).substr(11, std::string(c.first).size()), c.first);
    EXPECT_FALSE(board.board.Exists(WhoBoard::BulletinFile(1)));
  }
}

TEST(TrapRunTest, LogOnWaitsOutAHeldUsersRecord) {
  WhoBoard board(2);
  board.LogOn(1, 2);
  FakePlatform platform;
  platform.InjectFailure("USERS", FakePlatform::FileOp::kRead, failure::kPermissionDenied, 2);
  EXPECT_EQ(board.Run(platform, "1:ON"), 0);

  // Element 4 holds message 112 once the status window is up; the file is the one that
  // FileCode 3 names.
  const std::string file = "  C:\\PCB\\NODE1\\PCBoard.dat";
  EXPECT_EQ(board.board.ReadFile("\\PCB\\NODE1\\KESTREL.ERR"),
            Lines({kStars, kStamp, "  ReTry #1 in 5 Seconds", kStars, kStamp,
                   "  Permission denied opening file :", file, file, "Security",
                   "  ReTry #2 in 5 Seconds"}));
  EXPECT_NE(board.Bulletin(1).find("JOHN DOE"), std::string::npos);
  EXPECT_NEAR(platform.now, 10 * kTicksPerSecond, 40);
}

TEST(TrapRunTest, BulletinDirectoryThatDoesNotExist) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  std::filesystem::remove_all(board.board.Host(WhoBoard::kBulletinDir));
  FakePlatform platform;
  EXPECT_EQ(board.Run(platform, "1:ON"), 76);
  const std::string log = board.board.ReadFile("\\PCB\\NODE1\\KESTREL.ERR");
  EXPECT_TRUE(log.ends_with("Path/file access error opening:\r\n  Error Code 0:1\r\n")) << log;
  EXPECT_EQ(platform.screen.RowText(15).substr(11, 24), "C:\\PCB\\NODE1\\PCBoard.dat");
}

TEST(TrapRunTest, ShortPcboardDirIsClearedForTheRestOfTheRun) {
  // A node whose directory is a bare drive: PCBOARD.DAT is looked for at the root.
  WhoBoard board(1);
  board.LogOn(1, 2);
  board.board.WriteNodeConfig(WhoBoard::kHome, {"C:"});
  board.board.WriteFile("\\pcboard.dat", board.board.ReadFile("\\PCB\\NODE1\\PCBOARD.DAT"));
  board.board.WriteFile("\\pcboard.sys", board.board.ReadFile("\\PCB\\NODE1\\PCBOARD.SYS"));
  FakePlatform platform;
  // Who.dat is held once, before PCBOARD.DAT is read.
  platform.InjectFailure("Who.dat", FakePlatform::FileOp::kRead, failure::kPermissionDenied, 1);
  EXPECT_EQ(board.Run(platform, "1:ON"), 0);
  // The trap cleared "C:", so the run went on from "\pcboard.dat" on the current drive.
  bool opened_from_root = false;
  for (const auto& open : platform.opens) opened_from_root |= open.path == "\\pcboard.dat";
  EXPECT_TRUE(opened_from_root);
  EXPECT_EQ(board.board.ReadFile("\\KESTREL.ERR"),
            Lines({kStars, kStamp, "  ReTry #1 in 5 Seconds"}));
}

// A failure raised outside every trapped step still gets its report.
class CommandTailFails : public FakePlatform {
 public:
  std::string CommandTail() override { throw Failure{failure::kDeviceIoError}; }
};

TEST(TrapRunTest, FailureOutsideEveryStepIsStillReported) {
  WhoBoard board(1);
  CommandTailFails platform;
  EXPECT_EQ(board.Run(platform, "1:ON"), 57);
  EXPECT_EQ(board.board.ReadFile("\\KESTREL.ERR"),
            Lines({kStars, kStamp, "Device i/o error", "  Error Code 0:1"}));
  EXPECT_TRUE(platform.finished);
}

}  // namespace
}  // namespace nodlog
