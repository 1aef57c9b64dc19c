#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_errors.h"
#include "platform/posix_channel.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {
namespace {

int OpenFlags(FileMode mode, FileAccess access) {
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case FileMode::kInput:
      return flags | O_RDONLY;
    case FileMode::kOutput:
      return flags | O_WRONLY | O_CREAT;  // truncated once the sharing checks pass
    case FileMode::kAppend:
      return flags | (access == FileAccess::kReadWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    case FileMode::kBinary:
      flags |= O_CREAT;
      break;
    case FileMode::kBinaryExisting:
      break;
  }
  switch (access) {
    case FileAccess::kRead:
      return flags | O_RDONLY;
    case FileAccess::kWrite:
      return flags | O_WRONLY;
    case FileAccess::kReadWrite:
      return flags | O_RDWR;
  }
  return flags | O_RDWR;
}

// Closes the descriptor unless released.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens a name that was not there: a create is exclusive, so that of several processes (on
// several machines) opening it at once exactly one is told it made the file; the others open
// what it made.
RegularOpen OpenCreating(const std::string& host_path, int flags) {
  if ((flags & O_CREAT) == 0) {
    return OpenRegularFile(host_path, flags);
  }
  RegularOpen opened = OpenRegularFile(host_path, flags | O_EXCL);
  if (opened.err == EEXIST) {
    return OpenRegularFile(host_path, flags & ~O_CREAT);
  }
  opened.created = opened.fd >= 0;
  return opened;
}

}  // namespace

PathMap::Resolution PosixFiles::Resolved(const std::string& path, bool absent_as_written) const {
  PathMap::Resolution r = map_.Resolve(path, absent_as_written);
  if (r.failure != 0) {
    throw Failure{r.failure, false, path};
  }
  return r;
}

RegularOpen PosixFiles::OpenResolved(const std::string& path, std::string& host, int flags) const {
  // A path new to the run is first opened as written (never created so: another spelling
  // may be there): the open is the test for the exact match, and only a name missing as
  // written is looked up case-blind. Any failure of that open takes the whole way below,
  // so that it ends as a look-up would have it.
  bool absent_as_written = false;
  if (std::optional<std::string> written = map_.AsWrittenIfUnknown(path)) {
    RegularOpen opened = OpenRegularFile(*written, flags & ~O_CREAT);
    if (opened.fd >= 0) {
      map_.Remember(path, *written);
      host = std::move(*written);
      return opened;
    }
    absent_as_written = opened.err == ENOENT;
  }
  PathMap::Resolution r = Resolved(path, absent_as_written);
  // A name found (now or earlier in the run) is opened without creating, so that a file
  // gone meanwhile is looked up again rather than made anew in a stale spelling.
  RegularOpen opened =
      r.found ? OpenRegularFile(r.host_path, flags & ~O_CREAT) : OpenCreating(r.host_path, flags);
  if (opened.err == ENOENT && r.found) {
    map_.Forget(path);
    r = Resolved(path);
    opened = OpenCreating(r.host_path, flags);
  }
  if (opened.fd >= 0 && !r.found && (flags & O_CREAT) != 0) {
    map_.Forget(path);  // a name was made in its directory
  }
  host = std::move(r.host_path);
  return opened;
}

SharedFileSystem PosixFiles::FileSystem(const RegularOpen& opened) const {
  for (const auto& [device, fs] : file_systems_) {
    if (device == opened.device) {
      return fs;
    }
  }
  const SharedFileSystem fs = FileSystemOf(opened.fd);
  file_systems_.emplace_back(opened.device, fs);
  return fs;
}

void PosixFiles::DropProbe() const {
  if (probe_) {
    close(probe_->opened.fd);
    probe_.reset();
  }
}

std::optional<PosixFiles::KeptProbe> PosixFiles::TakeProbe(const std::string& path,
                                                           int flags) const {
  std::optional<KeptProbe> taken;
  // A read-only open creates nothing of a file that is there, so O_CREAT does not matter.
  if (probe_ && (flags & O_ACCMODE) == O_RDONLY && probe_->path == path &&
      std::chrono::steady_clock::now() - probe_->kept_at <= kProbeLife) {
    taken.swap(probe_);
  }
  DropProbe();
  return taken;
}

std::unique_ptr<FileChannel> PosixFiles::Open(const std::string& path, FileMode mode,
                                              FileAccess access) const {
  if (mode == FileMode::kInput) {
    access = FileAccess::kRead;
  }
  if (mode == FileMode::kOutput ||
      (mode == FileMode::kAppend && access != FileAccess::kReadWrite)) {
    access = FileAccess::kWrite;
  }
  const int flags = OpenFlags(mode, access);
  std::string host;
  RegularOpen opened;
  SharedFileSystem fs = SharedFileSystem::kLocal;
  if (std::optional<KeptProbe> probe = TakeProbe(path, flags)) {
    host = std::move(probe->host);
    opened = probe->opened;
    fs = probe->fs;
  } else {
    opened = OpenResolved(path, host, flags);
    if (opened.fd >= 0) {
      fs = FileSystem(opened);
    }
  }
  if (!opened.kind.empty()) {
    throw Failure{failure::kPathFileAccessError, false, path};
  }
  if (opened.fd < 0) {
    ThrowHostError(opened.err, host, path);
  }
  const int fd = opened.fd;
  FdCloser closer(fd);
  if (!MayOpen(fd, fs)) {
    throw Failure{failure::kPermissionDenied, false, path};
  }
  if (mode == FileMode::kOutput) {
    if (!MayTruncate(fd, fs)) {
      throw Failure{failure::kPermissionDenied, false, path};
    }
    if (ftruncate(fd, 0) != 0) {
      ThrowHostError(errno, host, path);
    }
  }
  if (mode == FileMode::kBinaryExisting) {
    mode = FileMode::kBinary;
  }
  return std::make_unique<PosixChannel>(closer.Release(), mode, access, std::move(host), path, fs,
                                        opened.created);
}

bool PosixFiles::CanOpenForReading(const std::string& path) const {
  DropProbe();
  std::string host;
  RegularOpen opened;
  try {
    opened = OpenResolved(path, host, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } catch (const Failure&) {
    return false;
  }
  if (!opened.kind.empty()) {
    // Another special file is there, so that its open is refused by name, never taken for
    // a missing file; a directory has always counted as missing.
    return opened.kind != NonRegularKind(S_IFDIR);
  }
  if (opened.fd < 0) {
    return false;
  }
  FdCloser closer(opened.fd);
  const SharedFileSystem fs = FileSystem(opened);
  if (HeldAgainstReaders(opened.fd, fs)) {
    return false;
  }
  probe_ = KeptProbe{path, std::move(host), opened, fs, std::chrono::steady_clock::now()};
  closer.Release();
  return true;
}

std::string PosixFiles::WhyAbsent(const std::string& path) const {
  if (std::optional<char> drive = map_.UnmappedDrive(path)) return UnmappedDriveText(*drive);
  const PathMap::Resolution r = map_.Resolve(path);
  struct stat st {};
  if (r.failure == 0 && r.found && stat(r.host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return "is a directory";
  }
  return {};
}

void PosixFiles::Remove(const std::string& path) const {
  DropProbe();
  std::string host = Resolved(path).host_path;
  map_.Forget(path);
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) {
    ThrowHostError(errno, host, path);
  }
  if (S_ISDIR(st.st_mode)) {
    throw Failure{failure::kPathFileAccessError, false, path};
  }
  if (unlink(host.c_str()) != 0) {
    ThrowHostError(errno, host, path);
  }
}

}  // namespace nodlog
