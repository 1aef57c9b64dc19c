#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_calls.h"

namespace nodlog {

FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

std::string_view KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular:
      return {};
    case FileKind::kDirectory:
      return "a directory";
    case FileKind::kFifo:
      return "a FIFO";
    case FileKind::kCharacterDevice:
      return "a character device";
    case FileKind::kBlockDevice:
      return "a block device";
    case FileKind::kSocket:
      return "a socket";
    case FileKind::kOther:
      break;
  }
  return "a special file";
}

std::string_view NonRegularKind(mode_t mode) { return KindName(KindOfMode(mode)); }

namespace {

// The kind of the file at `host_path`; kRegular when nothing is there.
FileKind KindAt(const std::string& host_path) {
  struct stat st {};
  if (HostCall<&HostCalls::stat>(host_path.c_str(), &st) != 0) return FileKind::kRegular;
  return KindOfMode(st.st_mode);
}

}  // namespace

std::string NonRegularKindAt(const std::string& host_path) {
  return std::string(KindName(KindAt(host_path)));
}

RegularOpen OpenRegularFile(const std::string& host_path, int flags, mode_t create_mode) {
  const HostCalls& host = HostCallTable();
  RegularOpen result;
  const int fd = HostCall<&HostCalls::open>(host_path.c_str(), flags | O_NONBLOCK, create_mode);
  if (fd < 0) {
    result.err = errno;
    if (result.err == ENOENT || result.err == ENOTDIR) {
      return result;  // nothing is there to be of a kind
    }
    // EISDIR, ENXIO (a FIFO without a reader, a device without its unit), ...: the kind
    // says more than the error.
    result.kind = KindAt(host_path);
    if (result.NotRegular()) result.err = 0;
    return result;
  }
  struct stat st {};
  if (HostCall<&HostCalls::fstat>(fd, &st) != 0) {
    result.err = errno;
    host.close(fd);
    return result;
  }
  if (FileKind kind = KindOfMode(st.st_mode); kind != FileKind::kRegular) {
    result.kind = kind;
    host.close(fd);
    return result;
  }
  // O_NONBLOCK stays: on a regular file Linux takes no notice of it (its one use there,
  // mandatory locks, is gone since 5.15), and clearing it cost a call at every open.
  result.device = st.st_dev;
  result.inode = st.st_ino;
  result.size = st.st_size;
  result.fd = fd;
  return result;
}

}  // namespace nodlog
