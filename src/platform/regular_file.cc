#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nodlog {

std::string_view NonRegularKind(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a special file";
}

std::string NonRegularKindAt(const std::string& host_path) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) return {};
  return std::string(NonRegularKind(st.st_mode));
}

RegularOpen OpenRegularFile(const std::string& host_path, int flags, mode_t create_mode) {
  RegularOpen result;
  int fd;
  do {
    fd = open(host_path.c_str(), flags | O_NONBLOCK, create_mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    result.err = errno;
    if (result.err == ENOENT || result.err == ENOTDIR) {
      return result;  // nothing is there to be of a kind
    }
    // EISDIR, ENXIO (a FIFO without a reader, a device without its unit), ...: the kind
    // says more than the error.
    result.kind = NonRegularKindAt(host_path);
    if (!result.kind.empty()) result.err = 0;
    return result;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    result.err = errno;
    close(fd);
    return result;
  }
  if (std::string_view kind = NonRegularKind(st.st_mode); !kind.empty()) {
    result.kind = std::string(kind);
    close(fd);
    return result;
  }
  // On a regular file O_NONBLOCK changes nothing today; cleared so that it never will. The
  // status flags are those of the open, so no F_GETFL is needed to know them.
  if ((flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags) != 0) {
    result.err = errno;
    close(fd);
    return result;
  }
  result.device = st.st_dev;
  result.fd = fd;
  return result;
}

}  // namespace nodlog
