#include "platform/sharing_rule.h"

#include <cerrno>

#include "platform/file_locks.h"

namespace nodlog {

SharedFileSystem FileSystemOf(int fd) {
  return FlockIsByteRange(fd) ? SharedFileSystem::kNetwork : SharedFileSystem::kLocal;
}

bool MayOpen(int fd, SharedFileSystem fs) {
  // Where flock is a byte-range lock, a record lock of another (or its guard) would read as
  // a share mode: there conflicts surface at the reads and writes instead.
  return fs == SharedFileSystem::kNetwork || !ExclusiveFlockHeldByOther(fd);
}

bool HeldAgainstReaders(int fd, SharedFileSystem fs) {
  return fs == SharedFileSystem::kLocal && ExclusiveFlockHeldByOther(fd);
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
    lock_.l_type = F_RDLCK;
    lock_.l_whence = SEEK_SET;
    lock_.l_start = start;
    lock_.l_len = length;
    int rc;
    do {
      rc = fcntl(fd_, F_OFD_SETLK, &lock_);
    } while (rc != 0 && errno == EINTR);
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
    fcntl(fd_, F_OFD_SETLK, &lock_);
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
