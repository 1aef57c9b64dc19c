#include "platform/host_calls.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace nodlog {
namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return open(path, flags, mode); }
int LockCall(int fd, int cmd, struct flock* fl) { return fcntl(fd, cmd, fl); }
ssize_t GetDirectoryEntries(int fd, void* buf, size_t n) {
  return syscall(SYS_getdents64, fd, buf, n);
}

constinit HostCalls host_calls = {
    .open = OpenFile,
    .close = close,
    .fstat = fstat,
    .lstat = lstat,
    .stat = stat,
    .fstatfs = fstatfs,
    .statx = statx,
    .pread = pread,
    .pwrite = pwrite,
    .write = write,
    .lseek = lseek,
    .ftruncate = ftruncate,
    .lock = LockCall,
    .flock = flock,
    .fdatasync = fdatasync,
    .rename = rename,
    .unlink = unlink,
    .getdents = GetDirectoryEntries,
};

}  // namespace

HostCalls& HostCallTable() { return host_calls; }

struct flock LockRegion(short type, int64_t start, int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fl;
}

}  // namespace nodlog
