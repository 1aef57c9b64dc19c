#include "platform/sharing_rule.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

#include "platform/file_locks.h"
#include "platform/host_calls.h"

namespace nodlog {

SharedFileSystem FileSystemOf(int fd) {
  // The magic numbers of <linux/magic.h> and of the file systems that keep theirs private.
  constexpr unsigned long kNfs = 0x6969;
  constexpr unsigned long kSmb = 0x517B;
  constexpr unsigned long kCifs = 0xFF534D42;
  constexpr unsigned long kSmb2 = 0xFE534D42;
  constexpr unsigned long kFuse = 0x65735546;
  constexpr unsigned long kV9fs = 0x01021997;
  constexpr unsigned long kCeph = 0x00C36400;
  struct statfs fs {};
  if (HostCall<&HostCalls::fstatfs>(fd, &fs) != 0) {
    return SharedFileSystem::kLocal;
  }
  switch (static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL) {
    case kNfs:
    case kSmb:
    case kCifs:
    case kSmb2:
    case kFuse:
    case kV9fs:
    case kCeph:
      return SharedFileSystem::kNetwork;
    default:
      return SharedFileSystem::kLocal;
  }
}

int FileLength(int fd, SharedFileSystem fs, int64_t& length) {
  if (fs == SharedFileSystem::kNetwork) {
    // The server's length: a cached one may predate another machine's writes.
    struct statx sx {};
    if (HostCall<&HostCalls::statx>(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC,
                                    unsigned{STATX_SIZE}, &sx) == 0) {
      length = static_cast<int64_t>(sx.stx_size);
      return 0;
    }
    if (errno != ENOSYS) {
      return errno;
    }
  }
  struct stat st;
  if (HostCall<&HostCalls::fstat>(fd, &st) != 0) {
    return errno;
  }
  length = st.st_size;
  return 0;
}

int PublishGuardedWrites(int fd, SharedFileSystem fs) {
  // The next holder decides from the server's length: what was written under the guard
  // must be there first, not in this client's write-behind.
  if (fs == SharedFileSystem::kNetwork && HostCall<&HostCalls::fdatasync>(fd) != 0) {
    return errno;
  }
  return 0;
}

bool MayOpen(int fd, SharedFileSystem fs, ShareHold hold) {
  // Where flock is a byte-range lock, a record lock of another (or its guard) would read as
  // a share mode: there conflicts surface at the reads and writes instead.
  return fs == SharedFileSystem::kNetwork ||
         !ExclusiveFlockHeldByOther(fd, hold == ShareHold::kGiveBack);
}

bool HeldAgainstReaders(int fd, SharedFileSystem fs, ShareHold hold) {
  return fs == SharedFileSystem::kLocal &&
         ExclusiveFlockHeldByOther(fd, hold == ShareHold::kGiveBack);
}

// Record locks are probed alike on every file system: the kind does not change these.

bool MayTruncate(int fd, SharedFileSystem /*fs*/) {
  return !ConflictingLockStart(fd, LockUse::kWrite, 0, 0);
}

bool MayWrite(int fd, SharedFileSystem /*fs*/, int64_t start, int64_t length) {
  return !ConflictingLockStart(fd, LockUse::kWrite, start, length);
}

int64_t ReadableLength(int fd, SharedFileSystem /*fs*/, int64_t start, int64_t length) {
  // The kernel names one conflicting lock per probe, not always the nearest (locks of
  // several holders), so the region shrinks until no lock is left in it.
  while (length > 0) {
    const std::optional<int64_t> conflict = ConflictingLockStart(fd, LockUse::kRead, start, length);
    if (!conflict) {
      break;
    }
    length = *conflict - start;
  }
  return length;
}

RegionRead::RegionRead(int fd, SharedFileSystem fs, int64_t start, int64_t length) : fd_(fd) {
  if (fs == SharedFileSystem::kNetwork && start + length <= kGuardOffset) {
    lock_ = LockRegion(F_RDLCK, start, length);
    const int rc = HostCall<&HostCalls::lock>(fd_, F_OFD_SETLK, &lock_);
    if (rc != 0 && (errno == EAGAIN || errno == EACCES)) {
      granted_ = false;
      return;
    }
    locked_ = rc == 0;  // else a server without locks (NFS without NLM): probed as on a disk
  }
  if (!locked_) {
    granted_ = !ConflictingLockStart(fd_, LockUse::kRead, start, length);
  }
}

RegionRead::~RegionRead() {
  if (locked_) {
    lock_.l_type = F_UNLCK;
    HostCall<&HostCalls::lock>(fd_, F_OFD_SETLK, &lock_);
  }
}

bool IsLockRefusal(int err, SharedFileSystem fs) {
  return err == EACCES && fs == SharedFileSystem::kNetwork;
}

std::optional<LockAgainstReading> LockAgainstReaders(int fd, SharedFileSystem fs) {
  if (!MayOpen(fd, fs)) {
    return LockAgainstReading{true, 0};
  }
  if (std::optional<int64_t> start = ConflictingLockStart(fd, LockUse::kRead, 0, 0)) {
    return LockAgainstReading{false, *start};
  }
  return std::nullopt;
}

}  // namespace nodlog
