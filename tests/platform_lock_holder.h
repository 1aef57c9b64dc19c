#ifndef NODLOG_TESTS_PLATFORM_LOCK_HOLDER_H_
#define NODLOG_TESTS_PLATFORM_LOCK_HOLDER_H_

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace nodlog::testing {

// A second process that holds a lock on a file until destroyed, as another node or
// PCBoard under a DOS emulator would.
class LockHolder {
 public:
  enum class Kind { kRecord, kOpenFileDescription, kFlock };

  // For record locks: `type` F_RDLCK or F_WRLCK on [start, start + length) (length 0: to
  // the end). For flock: type F_WRLCK is LOCK_EX, F_RDLCK LOCK_SH.
  LockHolder(const std::string& host_path, Kind kind, short type, int64_t start = 0,
             int64_t length = 0) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      int fd = open(host_path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
      bool ok = fd >= 0;
      if (ok && kind == Kind::kFlock) {
        ok = flock(fd, type == F_WRLCK ? LOCK_EX : LOCK_SH) == 0;
      } else if (ok) {
        struct flock fl {};
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = start;
        fl.l_len = length;
        ok = fcntl(fd, kind == Kind::kRecord ? F_SETLK : F_OFD_SETLK, &fl) == 0;
      }
      char c = ok ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      (void)!read(release[0], &c, 1);  // returns when the parent closes its end
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_fd_ = release[1];
    char c = 'n';
    held_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    if (release_fd_ >= 0) close(release_fd_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }
  // The process that holds the lock.
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool held_ = false;
};

// Runs `body` without root's privileges (in a child process as user nobody when the test
// runs as root) and returns its result, 0-255.
inline int RunUnprivileged(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    _exit(body() & 0xFF);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_PLATFORM_LOCK_HOLDER_H_
