#include "kestrel/host_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_locks.h"

namespace nodlog::kestrel {

bool IsHostDirectory(const std::string& host_path) {
  struct stat st {};
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HeldLock(const std::string& host_path) {
  int fd = open(host_path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string lock;
  if (ExclusiveFlockHeldByOther(fd)) {
    lock = "an exclusive flock";
  } else if (auto start = ConflictingLockStart(fd, LockUse::kRead, 0, 0)) {
    lock = "a write lock from byte " + std::to_string(*start);
  }
  close(fd);
  return lock;
}

WriteAccess ProbeWrite(const std::string& host_path) {
  WriteAccess a;
  struct stat st {};
  if (stat(host_path.c_str(), &st) == 0) {
    a.exists = true;
    if (S_ISDIR(st.st_mode)) {
      a.why = "it is a directory";
      return a;
    }
    int fd = open(host_path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      a.why = std::strerror(errno);
      return a;
    }
    close(fd);
    a.writable = true;
    return a;
  }
  std::string dir = host_path.substr(0, host_path.find_last_of('/'));
  if (dir.empty()) dir = "/";
  if (!IsHostDirectory(dir)) {
    a.why = "its directory " + dir + " does not exist";
    return a;
  }
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    a.why = "no file can be created in " + dir + " (" + std::strerror(errno) + ")";
    return a;
  }
  a.writable = true;
  return a;
}

}  // namespace nodlog::kestrel
