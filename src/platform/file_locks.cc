#include "platform/file_locks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/host_calls.h"

namespace nodlog {
namespace {

// F_OFD_GETLK sees every other holder, this process's own other descriptions included;
// F_GETLK is the fallback on kernels without open-file-description locks.
std::optional<struct flock> FirstConflict(int fd, short type, int64_t start, int64_t length) {
  struct flock fl = LockRegion(type, start, length);
  int rc = HostCall<&HostCalls::lock>(fd, F_OFD_GETLK, &fl);
  if (rc != 0 && errno == EINVAL) {
    fl = LockRegion(type, start, length);
    rc = HostCall<&HostCalls::lock>(fd, F_GETLK, &fl);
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

bool ExclusiveFlockHeldByOther(int fd, bool give_back) {
  // A shared flock is refused exactly when someone else holds an exclusive one.
  if (HostCall<&HostCalls::flock>(fd, LOCK_SH | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK;
  }
  if (give_back) {
    HostCall<&HostCalls::flock>(fd, LOCK_UN);
  }
  return false;
}

int TakeGuard(int fd) {
  struct flock fl = LockRegion(F_WRLCK, kGuardOffset, 1);
  // Attempts for a short while, never a wait without end: another run holds the guard for
  // the moment of one length test and one write, while a holder that never lets go must
  // meet the trap's retries.
  const auto until = std::chrono::steady_clock::now() + kGuardPatience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (HostCall<&HostCalls::lock>(fd, F_OFD_SETLK, &fl) == 0) {
      return 0;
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
  struct flock fl = LockRegion(F_UNLCK, kGuardOffset, 1);
  return HostCall<&HostCalls::lock>(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

}  // namespace nodlog
