#ifndef NODLOG_PLATFORM_HOST_ERRORS_H_
#define NODLOG_PLATFORM_HOST_ERRORS_H_

#include <cstdint>
#include <string>

namespace nodlog {

// The failure number that a DOS program would get for a host error `err` (an errno value)
// met while working on the host file `host_path`. The one table from host errors to
// failure numbers:
//
//   ENOENT                      53 File not found when the file's directory exists,
//                               else 76 Path not found
//   ENOTDIR, ELOOP              76 Path not found
//   EACCES, EPERM, EISDIR       75 Path/File access error
//   EROFS, EBUSY, ETXTBSY,
//   EAGAIN/EWOULDBLOCK          70 Permission denied (sharing conflicts included)
//   ENOSPC, EDQUOT, EFBIG       61 Disk full
//   EMFILE, ENFILE              67 Too many files
//   ENAMETOOLONG, EINVAL,
//   EILSEQ                      64 Bad file name (a name the host rejects)
//   EBADF                       52 Bad file name or number
//   ENXIO, ENODEV               68 Device unavailable
//   ENOMEM                       7 Out of memory
//   EIO and anything else       57 Device I/O error
int16_t FailureFromErrno(int err, const std::string& host_path);

// Throws the Failure of FailureFromErrno(err, host_path), naming `dos_path`, the file as
// the program named it.
[[noreturn]] void ThrowHostError(int err, const std::string& host_path,
                                 const std::string& dos_path);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_HOST_ERRORS_H_
