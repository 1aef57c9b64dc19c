#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_locks.h"
#include "platform/sharing_rule.h"
#include "platform_lock_holder.h"
#include "platform_temp_tree.h"

namespace nodlog {
namespace {

using testing::LockHolder;
using testing::TempTree;

// An open descriptor of a 100-byte file, as the files and the channels hold one.
class SharingRuleTest : public ::testing::Test {
 protected:
  SharingRuleTest() : path(tree.Write("Hundred.dat", std::string(100, 'x'))) {}
  ~SharingRuleTest() override { Close(); }
  int Open() {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    return fd;
  }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  TempTree tree;
  std::string path;
  int fd = -1;
};

// Each lock of another process against each question, on both kinds of file system. The
// kind is the rule's input, so the network answers are asked of a local file: there an
// exclusive flock is no share mode.
TEST_F(SharingRuleTest, AnswersForEachLockOfAnother) {
  using Kind = LockHolder::Kind;
  struct Case {
    const char* name;
    Kind kind;
    short type;
    int64_t start, length;
    bool may_open_local, held_local;  // kNetwork: always open, never held
    bool may_truncate, may_write_front, may_write_inside;
    int64_t readable_from_0, readable_from_12;
    bool read_inside;  // RegionRead of byte 12
    std::optional<LockAgainstReading> against_local, against_network;
  };
  const LockAgainstReading share_mode{true, 0};
  const LockAgainstReading write_lock_from_10{false, 10};
  const std::vector<Case> cases = {
      {"record write lock on bytes 10-19", Kind::kRecord, F_WRLCK, 10, 10, true, false, false, true,
       false, 10, 0, false, write_lock_from_10, write_lock_from_10},
      {"record read lock on bytes 10-19", Kind::kRecord, F_RDLCK, 10, 10, true, false, false, true,
       false, 100, 88, true, std::nullopt, std::nullopt},
      {"ofd write lock on the whole file", Kind::kOpenFileDescription, F_WRLCK, 0, 0, true, false,
       false, false, false, 0, 0, false, LockAgainstReading{false, 0},
       LockAgainstReading{false, 0}},
      {"exclusive flock", Kind::kFlock, F_WRLCK, 0, 0, false, true, true, true, true, 100, 88, true,
       share_mode, std::nullopt},
      {"shared flock", Kind::kFlock, F_RDLCK, 0, 0, true, false, true, true, true, 100, 88, true,
       std::nullopt, std::nullopt},
      {"another's guard", Kind::kOpenFileDescription, F_WRLCK, kGuardOffset, 1, true, false, true,
       true, true, 100, 88, true, std::nullopt, std::nullopt},
  };
  auto same = [](const std::optional<LockAgainstReading>& got,
                 const std::optional<LockAgainstReading>& want) {
    return got.has_value() == want.has_value() &&
           (!got || (got->share_mode == want->share_mode && got->start == want->start));
  };
  for (const Case& c : cases) {
    LockHolder holder(path, c.kind, c.type, c.start, c.length);
    ASSERT_TRUE(holder.held()) << c.name;
    for (SharedFileSystem fs : {SharedFileSystem::kLocal, SharedFileSystem::kNetwork}) {
      const bool local = fs == SharedFileSystem::kLocal;
      SCOPED_TRACE(std::string(c.name) + (local ? ", local" : ", network"));
      ASSERT_GE(Open(), 0);
      EXPECT_EQ(MayOpen(fd, fs), local ? c.may_open_local : true);
      EXPECT_EQ(MayTruncate(fd, fs), c.may_truncate);
      EXPECT_EQ(MayWrite(fd, fs, 0, 5), c.may_write_front);
      EXPECT_EQ(MayWrite(fd, fs, 12, 1), c.may_write_inside);
      EXPECT_EQ(ReadableLength(fd, fs, 0, 100), c.readable_from_0);
      EXPECT_EQ(ReadableLength(fd, fs, 12, 88), c.readable_from_12);
      EXPECT_EQ(RegionRead(fd, fs, 12, 1).Granted(), c.read_inside);
      EXPECT_TRUE(same(LockAgainstReaders(fd, fs), local ? c.against_local : c.against_network));
      EXPECT_EQ(HeldAgainstReaders(fd, fs), local ? c.held_local : false);
      Close();
    }
  }
}

// The kernel may name a lock further on first when several processes hold locks: what may
// be read still ends at the nearer one.
TEST_F(SharingRuleTest, ReadableLengthEndsAtTheNearestOfSeveralHoldersLocks) {
  LockHolder further(path, LockHolder::Kind::kRecord, F_WRLCK, 60, 5);
  LockHolder nearer(path, LockHolder::Kind::kRecord, F_WRLCK, 30, 5);
  ASSERT_TRUE(further.held());
  ASSERT_TRUE(nearer.held());
  ASSERT_GE(Open(), 0);
  EXPECT_EQ(ReadableLength(fd, SharedFileSystem::kLocal, 0, 100), 30);
  EXPECT_EQ(ReadableLength(fd, SharedFileSystem::kLocal, 35, 65), 25);
}

// On a network file system a read holds a read lock over its bytes while it lasts (seen
// from another open file description, as another process would see it); on a local one it
// takes none.
TEST_F(SharingRuleTest, RegionReadLocksItsBytesOnlyOnANetworkFileSystem) {
  ASSERT_GE(Open(), 0);
  const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  {
    const RegionRead read(fd, SharedFileSystem::kNetwork, 20, 10);
    ASSERT_TRUE(read.Granted());
    EXPECT_EQ(ReadableLength(other, SharedFileSystem::kLocal, 0, 100), 100);  // a read lock
    EXPECT_FALSE(MayWrite(other, SharedFileSystem::kLocal, 25, 1));
    EXPECT_TRUE(MayWrite(other, SharedFileSystem::kLocal, 30, 1));
  }
  EXPECT_TRUE(MayWrite(other, SharedFileSystem::kLocal, 25, 1));
  {
    const RegionRead read(fd, SharedFileSystem::kLocal, 20, 10);
    ASSERT_TRUE(read.Granted());
    EXPECT_TRUE(MayWrite(other, SharedFileSystem::kLocal, 25, 1));
  }
  close(other);
}

TEST(SharingRule, OnlyANetworkServersAccessRefusalIsALockConflict) {
  EXPECT_TRUE(IsLockRefusal(EACCES, SharedFileSystem::kNetwork));
  EXPECT_FALSE(IsLockRefusal(EACCES, SharedFileSystem::kLocal));
  EXPECT_FALSE(IsLockRefusal(EIO, SharedFileSystem::kNetwork));
}

}  // namespace
}  // namespace nodlog
