#ifndef NODLOG_PLATFORM_HOST_CALLS_H_
#define NODLOG_PLATFORM_HOST_CALLS_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdint>

namespace nodlog {

// The system calls of the host file layer, behind one table (as SQLite's os_unix.c keeps
// its aSyscall[]): every file call of platform/ goes through HostCallTable(), so that a
// test can put one call in another's place (ScopedHostCall) and show what a mount or a
// limit would give: a network file system, a refused lock, EFBIG. The table holds plain
// functions with the C library's meaning; HostCall adds the one retry on EINTR.
struct HostCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  int (*fstat)(int fd, struct stat* st);
  int (*lstat)(const char* path, struct stat* st);
  int (*stat)(const char* path, struct stat* st);
  int (*fstatfs)(int fd, struct statfs* fs);
  int (*statx)(int dirfd, const char* path, int flags, unsigned mask, struct statx* sx);
  ssize_t (*pread)(int fd, void* buf, size_t n, off_t at);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t at);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*ftruncate)(int fd, off_t length);
  int (*lock)(int fd, int cmd, struct flock* fl);  // fcntl with a struct flock
  int (*flock)(int fd, int operation);
  int (*fdatasync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  ssize_t (*getdents)(int fd, void* buf, size_t n);  // getdents64(2)
};

// The table every file call of the layer goes through.
HostCalls& HostCallTable();

// `call()` again while it fails with EINTR: a signal that came during a system call is no
// failure of it. The one place the layer retries an interrupted call.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

// The table's call `Slot` with `args`, retried on EINTR: HostCall<&HostCalls::pread>(...).
template <auto Slot, typename... Args>
auto HostCall(Args... args) {
  return RetryOnInterrupt([&] { return (HostCallTable().*Slot)(args...); });
}

// A `struct flock` for `length` bytes (0: to the end of the file) at `start`, of `type`
// (F_RDLCK, F_WRLCK, F_UNLCK): the one place a lock's fields are filled.
struct flock LockRegion(short type, int64_t start, int64_t length);

// Puts `replacement` in the table's `slot` for as long as it lives, then the call it
// replaced. For tests.
template <typename Fn>
class ScopedHostCall {
 public:
  ScopedHostCall(Fn HostCalls::*slot, Fn replacement)
      : slot_(slot), replaced_(HostCallTable().*slot) {
    HostCallTable().*slot = replacement;
  }
  ~ScopedHostCall() { HostCallTable().*slot_ = replaced_; }
  ScopedHostCall(const ScopedHostCall&) = delete;
  ScopedHostCall& operator=(const ScopedHostCall&) = delete;

  // The call in the table before: for a replacement that changes only some of its answers.
  Fn Replaced() const { return replaced_; }

 private:
  Fn HostCalls::*slot_;
  Fn replaced_;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_HOST_CALLS_H_
