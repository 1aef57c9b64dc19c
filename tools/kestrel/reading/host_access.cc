/*
 * Answers questions about host files for kestrel's commands and words each fault as a phrase to
 * put after a path. Regular files are opened through OpenRegularFile, which reports a directory,
 * device or FIFO apart from a failed open, so the two get different texts. Functions that take a
 * DOS path resolve it through HostNames first and then use the host path version. An empty string
 * means there is nothing to report.
 */
#include "kestrel/reading/host_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>

#include "platform/failure.h"
#include "platform/lock_listing.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog::kestrel {

std::string KindFault(std::string_view kind) {
  if (kind.empty()) return "";
  if (kind == NonRegularKind(S_IFDIR)) return "is a directory, not a file";
  return "is " + std::string(kind) + ", not a regular file";
}

std::string NotAFile(const std::string& host_path) {
  return KindFault(NonRegularKindAt(host_path));
}

std::string NotAFile(HostNames& names, const std::string& dos) {
  const HostNames::Resolution r = names.Resolve(dos);
  return r.failure == 0 ? NotAFile(r.host_path) : "";
}

namespace {

// Opens a regular file for reading; -1 with `error` set otherwise.
int OpenRegular(const std::string& host_path, struct stat& st, std::string& error) {
  // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
  // descriptor out of programs started later.
  const RegularOpen opened = OpenRegularFile(host_path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (opened.NotRegular()) {
    error = KindFault(KindName(opened.kind));
    return -1;
  }
  if (opened.fd < 0) {
    error = opened.err == ENOENT
                ? "not found"
                : std::string("cannot be read (") + std::strerror(opened.err) + ")";
    return -1;
  }
  if (fstat(opened.fd, &st) != 0) {
    // The text is built before close, which may change errno.
    error = std::string("cannot be read (") + std::strerror(errno) + ")";
    close(opened.fd);
    return -1;
  }
  return opened.fd;
}

}  // namespace

HostFile ReadRegularFile(const std::string& host_path, size_t limit) {
  HostFile f;
  struct stat st {};
  int fd = OpenRegular(host_path, st, f.error);
  if (fd < 0) return f;
  f.size = static_cast<uint64_t>(st.st_size);
  // With a size of 10000 and a limit of 4096 this makes room for 4096 bytes, while `size` stays
  // 10000, so a caller can tell that the file was longer.
  f.bytes.resize(static_cast<size_t>(std::min<uint64_t>(f.size, limit)));
  size_t done = 0;
  // One read may return less than was asked for, so reading goes on from `done`.
  while (done < f.bytes.size()) {
    ssize_t n = read(fd, f.bytes.data() + done, f.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      f.error = std::string("cannot be read (") + std::strerror(errno) + ")";
      close(fd);
      return f;
    }
    if (n == 0) break;  // cut short meanwhile
    done += static_cast<size_t>(n);
  }
  f.bytes.resize(done);
  close(fd);
  f.ok = true;
  return f;
}

std::string ReadStandardInput(size_t limit) {
  std::string text;
  char chunk[64 * 1024];
  // A short last read sets the stream's fail state but still counts its bytes; the read after it
  // counts 0 and ends the loop.
  while (text.size() <= limit && std::cin.read(chunk, sizeof chunk).gcount() > 0) {
    text.append(chunk, static_cast<size_t>(std::cin.gcount()));
  }
  // The loop appends whole chunks: with a limit of 100 and a long input, 65536 bytes are cut to
  // 101 here.
  if (text.size() > limit + 1) text.resize(limit + 1);
  return text;
}

std::string RegularFileFault(const std::string& host_path) {
  struct stat st {};
  std::string error;
  int fd = OpenRegular(host_path, st, error);
  if (fd >= 0) close(fd);
  return error;
}

std::string PathFault(std::string_view dos, int16_t failure) {
  if (failure == failure::kPathNotFound && dos.size() >= 2 && dos[1] == ':') {
    return UnmappedDriveText(dos[0]);
  }
  return "not a usable path (failure " + std::to_string(failure) + ")";
}

bool IsHostDirectory(const std::string& host_path) {
  struct stat st {};
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HeldLock(const std::string& host_path) {
  const int fd = OpenRegularFile(host_path, O_RDONLY | O_NOCTTY | O_CLOEXEC).fd;
  // A file that cannot be opened yields no lock text, so empty does not prove that the file is
  // readable.
  if (fd < 0) return "";
  const std::optional<LockAgainstReading> lock = LockAgainstReaders(fd, FileSystemOf(fd));
  struct stat st {};
  // The lock listing is searched by device and inode, taken while the descriptor is still open.
  const bool known = fstat(fd, &st) == 0;
  close(fd);
  if (!lock) return "";
  const pid_t holder =
      known ? ListedWriteLockHolder(st.st_dev, st.st_ino,
                                    lock->share_mode ? ListedLock::kFlock : ListedLock::kPosix,
                                    getpid())
            : 0;
  // A holder of 0 means that no process could be named, and the text then ends after the lock.
  return (lock->share_mode ? "an exclusive flock"
                           : "a write lock from byte " + std::to_string(lock->start)) +
         (holder > 0 ? ", process " + std::to_string(holder) : "");
}

std::string LockedFault(HostNames& names, const std::string& dos) {
  const HostNames::Resolution r = names.Resolve(dos);
  if (r.failure != 0) return "";
  const std::string lock = HeldLock(r.host_path);
  return lock.empty() ? "" : "locked by another process (" + lock + ")";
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
    // Neither O_CREAT nor O_TRUNC is given, so the open leaves the contents alone.
    const RegularOpen opened =
        OpenRegularFile(host_path, O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
    if (opened.NotRegular()) {
      a.why = "it is " + std::string(KindName(opened.kind)) + ", not a regular file";
      return a;
    }
    if (opened.fd < 0) {
      a.why = std::strerror(opened.err);
      return a;
    }
    close(opened.fd);
    a.writable = true;
    return a;
  }
  // "/srv/x.dat" gives "/srv"; "/x.dat" gives an empty text, which stands for the root.
  std::string dir = host_path.substr(0, host_path.find_last_of('/'));
  if (dir.empty()) dir = "/";
  if (!IsHostDirectory(dir)) {
    a.why = "its directory " + dir + " does not exist";
    return a;
  }
  // Creating a file takes write and search permission on the directory. AT_EACCESS tests the
  // effective user, as a real open does, not the real one.
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    a.why = "no file can be created in " + dir + " (" + std::strerror(errno) + ")";
    return a;
  }
  a.writable = true;
  return a;
}

}  // namespace nodlog::kestrel
