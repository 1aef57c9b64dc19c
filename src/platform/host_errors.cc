#include "platform/host_errors.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/failure.h"

namespace nodlog {
namespace {

std::string ParentOf(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  return std::string(slash == std::string::npos
                         ? std::string_view(".")
                         : std::string_view(host_path).substr(0, slash == 0 ? 1 : slash));
}

bool ParentIsDirectory(const std::string& host_path) {
  struct stat st;
  return stat(ParentOf(host_path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether this process, by its effective ids, may `mode` (R_OK, W_OK) the host path.
bool UserMay(const std::string& host_path, int mode) {
  return faccessat(AT_FDCWD, host_path.c_str(), mode, AT_EACCESS) == 0;
}

}  // namespace

int16_t FailureFromErrno(int err, const std::string& host_path) {
  switch (err) {
    case ENOENT:
      return ParentIsDirectory(host_path) ? failure::kFileNotFound : failure::kPathNotFound;
    case ENOTDIR:
    case ELOOP:
      return failure::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return failure::kPathFileAccessError;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return failure::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return failure::kDiskFull;
    case EMFILE:
    case ENFILE:
      return failure::kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return failure::kBadFileName;
    case EBADF:
      return failure::kBadFileNameOrNumber;
    case ENXIO:
    case ENODEV:
      return failure::kDeviceUnavailable;
    case ENOMEM:
      return failure::kOutOfMemory;
    default:
      return failure::kDeviceIoError;
  }
}

std::string HostErrorCause(int err, const std::string& host_path) {
  if (err == EROFS) return "read-only file system";
  if (err == EFBIG) return "beyond the file-size limit of this process";
  if (err != EACCES && err != EPERM) return {};
  if (UserMay(host_path, F_OK)) {
    const bool read = UserMay(host_path, R_OK);
    const bool write = UserMay(host_path, W_OK);
    if (!read && !write) return "not readable or writable by this user";
    if (!write) return "not writable by this user";
    if (!read) return "not readable by this user";
  } else if (ParentIsDirectory(host_path) && !UserMay(ParentOf(host_path), W_OK)) {
    return "its directory is not writable by this user";
  }
  return "access denied to this user";
}

void ThrowHostError(int err, const std::string& host_path, const std::string& dos_path) {
  throw Failure{FailureFromErrno(err, host_path), false, dos_path, HostErrorCause(err, host_path)};
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace nodlog
