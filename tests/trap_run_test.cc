// The error trap inside whole runs of the program on the fake platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fake_platform.h"
#include "platform_lock_holder.h"
#include "support/strings.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using testing::FakePlatform;
using testing::LockHolder;
using testing::WhoBoard;
using FileOp = FakePlatform::FileOp;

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
  const std::vector<std::string>& Environment() override {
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

  // Element 4 holds message 112 once the status window is up; the file is the one held.
  const std::string file = "  C:\\PCB\\MAIN\\USERS";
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
  EXPECT_TRUE(log.ends_with(
      "Path/file access error opening:\r\n  C:\\PCB\\BLT\\Who1.BLT\r\n  Error Code 0:1\r\n"))
      << log;
  EXPECT_EQ(platform.screen.RowText(15).substr(11, 19), "C:\\PCB\\BLT\\Who1.BLT");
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

// The host file of a DOS path whose name may differ in case from the one on disk.
std::filesystem::path HostFileIgnoringCase(const WhoBoard& board, const std::string& dos) {
  std::filesystem::path named = board.board.Host(dos);
  for (const auto& entry : std::filesystem::directory_iterator(named.parent_path())) {
    if (UpperCase(entry.path().filename().string()) == UpperCase(named.filename().string())) {
      return entry.path();
    }
  }
  return named;
}

// Keeps the screen as it stood at the first wait with the retry window up.
class ScreenAtRetry : public FakePlatform {
 public:
  void Sleep(double seconds) override {
    if (!at_retry && screen.RowText(13).find(" Error ! ") != std::string::npos) at_retry = screen;
    FakePlatform::Sleep(seconds);
  }
  std::optional<ScreenBuffer> at_retry;
};

TEST(TrapRunTest, ReportsNameTheFileThatFailed) {
  // Each file a run touches, with an access failure (75) on its first operation that can
  // fail without making the file count as absent, and with another process holding a lock
  // over the bytes the run reads or writes first. Where the file is the one FileCode
  // announces, its name is written as the announced one.
  struct Case {
    const char* file;  // as the report names it
    const char* tail;
    FileOp access_op;  // the operation that fails with 75
    const char* log;   // where the report goes: the root until the node is known
    bool whole_file;   // lock the whole file (else all but its last byte)
  } cases[] = {
      {"C:\\KESTREL\\Kestrel.opt", "1:ON", FileOp::kRead, "\\KESTREL.ERR", false},
      {"C:\\KESTREL\\Kestrel.cfg", "1:ON", FileOp::kOpen, "\\KESTREL.ERR", false},
      {"C:\\KESTREL\\Kestrel.dat", "1:ON", FileOp::kRead, "\\PCB\\NODE1\\KESTREL.ERR", false},
      {"C:\\KESTREL\\Who.dat", "1:ON", FileOp::kOpen, "\\PCB\\NODE1\\KESTREL.ERR", false},
      {"C:\\PCB\\NODE1\\PCBoard.dat", "1:ON", FileOp::kRead, "\\PCB\\NODE1\\KESTREL.ERR", false},
      {"C:\\PCB\\NODE1\\pcboard.sys", "1:ON", FileOp::kRead, "\\PCB\\NODE1\\KESTREL.ERR", false},
      {"C:\\PCB\\MAIN\\USERS", "1:ON", FileOp::kRead, "\\PCB\\NODE1\\KESTREL.ERR", false},
      {"C:\\PCB\\MAIN\\CALLER1", "1:OFF", FileOp::kOpen, "\\PCB\\NODE1\\KESTREL.ERR", false},
      {"C:\\PCB\\BLT\\Who1.BLT", "1:ON", FileOp::kOpen, "\\PCB\\NODE1\\KESTREL.ERR", true},
  };
  for (const Case& c : cases) {
    for (const bool locked : {false, true}) {
      SCOPED_TRACE(std::string(c.file) + (locked ? " locked" : " not accessible"));
      WhoBoard board(1);
      // A first log-on makes Who.dat and the bulletin, so every file exists.
      board.LogOn(1, 2);
      ASSERT_EQ(board.Run("1:ON"), 0);
      if (std::string(c.tail) == "1:OFF") {
        board.LogOff(1, 2);
      } else {
        board.LogOn(1, 3);
      }

      ScreenAtRetry platform;
      std::optional<LockHolder> holder;
      if (locked) {
        const std::filesystem::path host = HostFileIgnoringCase(board, c.file);
        const auto size = static_cast<int64_t>(std::filesystem::file_size(host));
        holder.emplace(host.string(), LockHolder::Kind::kOpenFileDescription, F_WRLCK, 0,
                       c.whole_file ? 0 : size - 1);
        ASSERT_TRUE(holder->held());
      } else {
        // The fake matches the path case-blind, as DOS names are.
        platform.InjectFailure(c.file, c.access_op, failure::kPathFileAccessError);
      }

      const int status = board.Run(platform, c.tail);
      const std::string log = board.board.ReadFile(c.log);
      const std::string file = c.file;
      if (locked) {
        EXPECT_EQ(status, 70);
        EXPECT_NE(
            log.find("  Permission denied opening file :\r\n  " + file + "\r\n  " + file + "\r\n"),
            std::string::npos)
            << log;
        ASSERT_TRUE(platform.at_retry);
        EXPECT_EQ(platform.at_retry->RowText(15).substr(12, file.size() + 2), "  " + file);
      } else {
        EXPECT_EQ(status, 75);
        EXPECT_NE(log.find("Path/file access error opening:\r\n  " + file + "\r\n  Error Code"),
                  std::string::npos)
            << log;
        EXPECT_EQ(platform.screen.RowText(15).substr(11, file.size()), file);
      }
    }
  }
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
  EXPECT_EQ(platform.end_notes,
            std::vector<std::string>{"nodlog: Device i/o error, Error Code 0:1 (exit 57)"});
}

}  // namespace
}  // namespace nodlog
