#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/file.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "failure_of.h"
#include "platform/host_calls.h"
#include "platform/posix_files.h"
#include "platform_lock_holder.h"
#include "platform_temp_tree.h"

namespace nodlog {
namespace {

using testing::FailureOf;
using testing::LockHolder;
using testing::TempTree;

// What the swapped calls below saw and are to answer; one test at a time uses them.
struct Seen {
  int statx_flags = 0;
  int syncs = 0;
  int fail_with = 0;
};
Seen seen;

int FuseStatfs(int fd, struct statfs* fs) {
  const int rc = fstatfs(fd, fs);
  fs->f_type = FUSE_SUPER_MAGIC;
  return rc;
}
int CountedSync(int fd) {
  ++seen.syncs;
  return fdatasync(fd);
}
int SeenStatx(int dirfd, const char* path, int flags, unsigned mask, struct statx* sx) {
  seen.statx_flags = flags;
  return statx(dirfd, path, flags, mask, sx);
}
ssize_t FailingPread(int /*fd*/, void* /*buf*/, size_t /*n*/, off_t /*at*/) {
  errno = seen.fail_with;
  return -1;
}
ssize_t FailingPwrite(int /*fd*/, const void* /*buf*/, size_t /*n*/, off_t /*at*/) {
  errno = seen.fail_with;
  return -1;
}
ssize_t FailingWrite(int /*fd*/, const void* /*buf*/, size_t /*n*/) {
  errno = seen.fail_with;
  return -1;
}
// Another process write-locks the first ten bytes, as F_OFD_GETLK would report it.
int LockedFirstBytes(int fd, int cmd, struct flock* fl) {
  if (cmd == F_OFD_GETLK && fl->l_start < 10) {
    *fl = LockRegion(F_WRLCK, 0, 10);
    fl->l_pid = -1;
    return 0;
  }
  return fcntl(fd, cmd, fl);
}
// Every call interrupted once before it is let through.
int interrupted = 0;
ssize_t InterruptedOnce(int fd, void* buf, size_t n, off_t at) {
  if (interrupted++ == 0) {
    errno = EINTR;
    return -1;
  }
  return pread(fd, buf, n, at);
}

class HostCallsTest : public ::testing::Test {
 protected:
  HostCallsTest() {
    seen = Seen{};
    tree.Write("c/Data/Who.dat", std::string(100, 'w'));
  }
  std::unique_ptr<PosixFiles> Files() const {
    return std::make_unique<PosixFiles>(
        std::vector<std::string>{"KESTREL_DRIVE_C=" + tree.Path("c")}, tree.Path("c"));
  }

  TempTree tree;
};

// The network file system's rules, shown on a local disk that tells its type as FUSE's: no
// exclusive flock stops an open or makes a file missing, the length is asked of the server,
// what was written under the guard is synced before the guard goes, and a read the server
// refuses with EACCES is a lock conflict.
TEST_F(HostCallsTest, NetworkRulesWithoutAMount) {
  const std::string who = "C:\\DATA\\WHO.DAT";
  LockHolder holder(tree.Path("c/Data/Who.dat"), LockHolder::Kind::kFlock, F_WRLCK);
  ASSERT_TRUE(holder.held());
  EXPECT_FALSE(Files()->CanOpenForReading(who));  // on the local disk, as it is
  EXPECT_EQ(FailureOf([&] { Files()->Open(who, FileMode::kInput, FileAccess::kRead); }), 70);

  ScopedHostCall statfs(&HostCalls::fstatfs, FuseStatfs);
  ScopedHostCall sync(&HostCalls::fdatasync, CountedSync);
  ScopedHostCall length(&HostCalls::statx, SeenStatx);
  std::unique_ptr<PosixFiles> files = Files();
  EXPECT_TRUE(files->CanOpenForReading(who));
  std::unique_ptr<FileChannel> channel =
      files->Open(who, FileMode::kBinary, FileAccess::kReadWrite);
  EXPECT_TRUE(channel->LengthMayLag());
  EXPECT_EQ(channel->Length(), 100);
  EXPECT_NE(seen.statx_flags & AT_STATX_FORCE_SYNC, 0);
  channel->Guard();
  channel->Put(1, "x");
  channel->Unguard();
  EXPECT_EQ(seen.syncs, 1);
  channel->Guard();
  channel->Unguard();  // nothing written: nothing to sync
  EXPECT_EQ(seen.syncs, 1);

  seen.fail_with = EACCES;
  ScopedHostCall refused(&HostCalls::pread, FailingPread);
  EXPECT_EQ(FailureOf([&] { channel->Get(1, 10); }), 70);
}

// Host errors of reads and writes, and a lock of another, each through the call that meets
// it, as the program's failure numbers.
TEST_F(HostCallsTest, FailuresOfSingleCalls) {
  const std::string who = "C:\\DATA\\WHO.DAT";
  struct Case {
    const char* name;
    std::function<void(FileChannel&)> use;
    FileMode mode;
    int error;
    int failure;
  };
  const std::vector<Case> cases = {
      {"EFBIG at a record write", [](FileChannel& c) { c.Put(1, "x"); }, FileMode::kBinary, EFBIG,
       61},
      {"EFBIG at an append", [](FileChannel& c) { c.Write("x"); }, FileMode::kAppend, EFBIG, 61},
      {"ENOSPC at an append", [](FileChannel& c) { c.Write("x"); }, FileMode::kAppend, ENOSPC, 61},
      {"EIO at a read", [](FileChannel& c) { c.Get(1, 10); }, FileMode::kBinary, EIO, 57},
      {"EACCES at a local read", [](FileChannel& c) { c.Get(1, 10); }, FileMode::kBinary, EACCES,
       75},
  };
  for (const Case& c : cases) {
    seen.fail_with = c.error;
    ScopedHostCall read(&HostCalls::pread, FailingPread);
    ScopedHostCall put(&HostCalls::pwrite, FailingPwrite);
    ScopedHostCall write(&HostCalls::write, FailingWrite);
    std::unique_ptr<PosixFiles> files = Files();
    std::unique_ptr<FileChannel> channel = files->Open(who, c.mode, FileAccess::kReadWrite);
    EXPECT_EQ(FailureOf([&] { c.use(*channel); }), c.failure) << c.name;
  }

  ScopedHostCall locked(&HostCalls::lock, LockedFirstBytes);
  std::unique_ptr<PosixFiles> files = Files();
  std::unique_ptr<FileChannel> channel = files->Open(who, FileMode::kBinary, FileAccess::kRead);
  EXPECT_EQ(FailureOf([&] { channel->Get(1, 10); }), 70) << "a refused lock";
  EXPECT_EQ(channel->Get(11, 5), "wwwww") << "bytes beyond the lock";
}

TEST_F(HostCallsTest, AnInterruptedCallIsMadeAgain) {
  ScopedHostCall read(&HostCalls::pread, InterruptedOnce);
  std::unique_ptr<PosixFiles> files = Files();
  std::unique_ptr<FileChannel> channel =
      files->Open("C:\\DATA\\WHO.DAT", FileMode::kBinary, FileAccess::kRead);
  EXPECT_EQ(channel->Get(1, 3), "www");
  EXPECT_EQ(interrupted, 2);
}

}  // namespace
}  // namespace nodlog
