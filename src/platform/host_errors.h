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
//   EACCES, EPERM, EISDIR,
//   EROFS                       75 Path/File access error: a file this user may not
//                               write, or one on a read-only file system, is no lock
//                               that another process lets go, so it is never retried
//   EBUSY, ETXTBSY,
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

// What the host refused, for the sysop, where the failure number leaves it open: for EROFS
// "read-only file system"; for EFBIG "beyond the file-size limit of this process"; for EACCES and
// EPERM what this user (its effective ids) may not do with `host_path` as it stands ("not writable
// by this user", "not readable by this user", "its directory is not writable by this user", else
// "access denied to this user"); empty for every other error.
std::string HostErrorCause(int err, const std::string& host_path);

// Throws the Failure of FailureFromErrno(err, host_path), naming `dos_path`, the file as
// the program named it, with the HostErrorCause.
[[noreturn]] void ThrowHostError(int err, const std::string& host_path,
                                 const std::string& dos_path);

// A file-size limit (ulimit -f, a service's LimitFSIZE) must not kill a program in the middle
// of its work: SIGXFSZ is ignored, so that a write beyond the limit fails with EFBIG, which
// is reported as a full disk naming the file. Every program of the package calls it first.
void IgnoreFileSizeSignal();

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_HOST_ERRORS_H_
