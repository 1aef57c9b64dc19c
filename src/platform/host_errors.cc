#include "platform/host_errors.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "platform/failure.h"

namespace nodlog {
namespace {

bool ParentIsDirectory(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string parent(slash == std::string::npos
                         ? std::string_view(".")
                         : std::string_view(host_path).substr(0, slash == 0 ? 1 : slash));
  struct stat st;
  return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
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
      return failure::kPathFileAccessError;
    case EROFS:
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

void ThrowHostError(int err, const std::string& host_path, const std::string& dos_path) {
  throw Failure{FailureFromErrno(err, host_path), false, dos_path};
}

}  // namespace nodlog
