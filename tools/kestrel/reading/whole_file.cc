#include "kestrel/reading/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace nodlog::kestrel {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// The mode a file newly created with 0666 gets under the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& why) {
  struct stat old {};
  const bool exists = stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    why = "is a directory";
    return false;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();

  std::string name = path + ".XXXXXX";
  std::vector<char> temp(name.begin(), name.end());
  temp.push_back('\0');
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    why = "no temporary file beside it: " + Reason(errno);
    return false;
  }
  auto fail = [&](int error) {
    close(fd);
    unlink(temp.data());
    why = Reason(error);
    return false;
  };
  if (fchmod(fd, mode) != 0) return fail(errno);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail(errno);
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temp.data());
    why = Reason(error);
    return false;
  }
  if (rename(temp.data(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.data());
    why = Reason(error);
    return false;
  }
  return true;
}

}  // namespace nodlog::kestrel
