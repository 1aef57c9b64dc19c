#include "platform/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/host_clock.h"

namespace nodlog {
namespace {

// F_OFD_GETLK sees every other holder, this process's own other descriptions included;
// F_GETLK is the fallback on kernels without open-file-description locks.
std::optional<struct flock> FirstConflict(int fd, short type, int64_t start, int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;
  int rc = fcntl(fd, F_OFD_GETLK, &fl);
  if (rc != 0 && errno == EINVAL) {
    fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    rc = fcntl(fd, F_GETLK, &fl);
  }
  if (rc != 0 || fl.l_type == F_UNLCK) {
    return std::nullopt;
  }
  return fl;
}

}  // namespace

std::optional<int64_t> ConflictingLockStart(int fd, LockUse use, int64_t start, int64_t length) {
  if (start >= kGuardOffset) {
    return std::nullopt;
  }
  int64_t end = length <= 0 ? kGuardOffset : std::min(start + length, kGuardOffset);
  if (end <= start) {
    return std::nullopt;
  }
  auto conflict = FirstConflict(fd, use == LockUse::kRead ? F_RDLCK : F_WRLCK, start, end - start);
  if (!conflict) {
    return std::nullopt;
  }
  return std::max<int64_t>(start, conflict->l_start);
}

bool ExclusiveFlockHeldByOther(int fd) {
  // A shared flock is refused exactly when someone else holds an exclusive one. The shared
  // lock, when granted, is given back at once.
  while (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) {
      continue;
    }
    return errno == EWOULDBLOCK;
  }
  flock(fd, LOCK_UN);
  return false;
}

bool FlockIsByteRange(int fd) {
  // The magic numbers of <linux/magic.h> and of the file systems that keep theirs private.
  constexpr unsigned long kNfs = 0x6969;
  constexpr unsigned long kSmb = 0x517B;
  constexpr unsigned long kCifs = 0xFF534D42;
  constexpr unsigned long kSmb2 = 0xFE534D42;
  constexpr unsigned long kFuse = 0x65735546;
  constexpr unsigned long kV9fs = 0x01021997;
  constexpr unsigned long kCeph = 0x00C36400;
  struct statfs fs {};
  int rc;
  do {
    rc = fstatfs(fd, &fs);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    return false;
  }
  switch (static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL) {
    case kNfs:
    case kSmb:
    case kCifs:
    case kSmb2:
    case kFuse:
    case kV9fs:
    case kCeph:
      return true;
    default:
      return false;
  }
}

int TakeGuard(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kGuardOffset;
  fl.l_len = 1;
  // Attempts for a short while, never a wait without end: another run holds the guard for
  // the moment of one length test and one write, while a holder that never lets go must
  // meet the trap's retries.
  const auto until = std::chrono::steady_clock::now() + kGuardPatience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) {
      return 0;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EACCES && errno != EAGAIN) {
      return errno;
    }
    if (std::chrono::steady_clock::now() >= until) {
      return EAGAIN;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(32));
  }
}

int ReleaseGuard(int fd) {
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kGuardOffset;
  fl.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

}  // namespace nodlog
