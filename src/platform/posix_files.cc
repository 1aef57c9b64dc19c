/*
 * Opens, tests and removes files named by DOS paths, and explains why one is absent. Open first
 * looks for a descriptor kept from an earlier test or channel, and otherwise resolves the name and
 * opens the host file. The sharing checks come next, then any truncation, and last the channel
 * that takes over the descriptor. The kept descriptors are shared state: tests add to them, Open
 * takes from them, and Remove must drop its path before the file goes.
 */
#include "platform/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/host_calls.h"
#include "platform/host_errors.h"
#include "platform/posix_channel.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {
namespace {

// The result also goes to kept_.Take, so it must be the same for the same kind of open.
// CanOpenForReading spells out the set that kInput gives here, which lets its kept descriptor
// serve the input open that follows.
int OpenFlags(FileMode mode, FileAccess access) {
  int flags = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case FileMode::kInput:
      return flags | O_RDONLY;
    case FileMode::kOutput:
      return flags | O_WRONLY | O_CREAT;  // truncated once the sharing checks pass
    case FileMode::kAppend:
      // O_APPEND makes the host place each write at the current end, even after another process
      // has added to the file.
      return flags | (access == FileAccess::kReadWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    case FileMode::kBinary:
      // This is the one difference from kBinaryExisting, where a missing file is an error instead
      // of being created.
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
      HostCallTable().close(fd_);
    }
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  // Hands ownership to the caller; the -1 makes the destructor do nothing.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

// On a miss the kind is asked through opened.fd, so the file must still be open.
SharedFileSystem PosixFiles::FileSystem(const RegularOpen& opened) {
  for (const auto& [device, fs] : file_systems_) {
    if (device == opened.device) {
      return fs;
    }
  }
  const SharedFileSystem fs = FileSystemOf(opened.fd);
  file_systems_.emplace_back(opened.device, fs);
  return fs;
}

RegularOpen PosixFiles::OpenHost(const std::string& path, std::string& host, int flags) {
  RegularOpen opened = names_.Open(path, host, flags);
  // With nothing kept there is no descriptor to free, so the first error stands. The second
  // attempt is the last one.
  if (opened.fd < 0 && (opened.err == EMFILE || opened.err == ENFILE) && !kept_.Empty()) {
    kept_.DropAll();
    opened = names_.Open(path, host, flags);
  }
  return opened;
}

std::unique_ptr<FileChannel> PosixFiles::Open(const std::string& path, FileMode mode,
                                              FileAccess access) {
  // Input is forced to read, and output and plain append to write, so that the open flags and the
  // channel's own access checks agree whatever the caller passed.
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
  // A descriptor kept for the run holds its shared flock: no exclusive one can have come.
  bool share_held = false;
  if (std::optional<KeptDescriptor> kept = kept_.Take(path, flags)) {
    host = std::move(kept->host);
    opened = kept->opened;
    fs = kept->fs;
    share_held = kept_.keeping() == Keeping::kForTheRun;
  } else {
    opened = OpenHost(path, host, flags);
    if (opened.fd >= 0) {
      fs = FileSystem(opened);
    }
  }
  // Tested before the descriptor, because a refused special file comes back without one and with
  // err at 0, which would tell ThrowHostError nothing.
  if (opened.NotRegular()) {
    throw Failure{failure::kPathFileAccessError, false, path};
  }
  if (opened.fd < 0) {
    ThrowHostError(opened.err, host, path);
  }
  const int fd = opened.fd;
  // From here to Release, a throw closes the descriptor.
  FdCloser closer(fd);
  if (!share_held && !MayOpen(fd, fs, kept_.Hold())) {
    throw Failure{failure::kPermissionDenied, false, path};
  }
  // Emptying the file at the open itself would destroy data that another process has locked. The
  // size is set to 0 to match, or the channel would first report the old length, say 500.
  if (mode == FileMode::kOutput) {
    if (!MayTruncate(fd, fs)) {
      throw Failure{failure::kPermissionDenied, false, path};
    }
    if (HostCall<&HostCalls::ftruncate>(fd, off_t{0}) != 0) {
      ThrowHostError(errno, host, path);
    }
    opened.size = 0;
  }
  // The two modes differ only in creating the file. The channel's record calls accept kBinary
  // alone and would answer failure 54 to the other.
  if (mode == FileMode::kBinaryExisting) {
    mode = FileMode::kBinary;
  }
  // The length the open's fstat (or a kept probe's check) gave is the file's length now, on a
  // disk of this machine (a network file system's client may have it from its cache).
  std::optional<int64_t> length_now;
  // On a network file system this stays empty, so the first Length asks the host.
  if (fs == SharedFileSystem::kLocal) {
    length_now = opened.size;
  }
  auto channel = std::make_unique<PosixChannel>(closer.Release(), mode, access, std::move(host),
                                                path, fs, opened.created, length_now);
  if (kept_.keeping() == Keeping::kForTheRun) {
    channel->GiveBackAtClose(kept_, flags, opened.device, opened.inode);
  }
  return channel;
}

// Makes a real open unless a kept descriptor already answers. A Failure from resolving the name, a
// host error and a lock held against readers all come out as false.
bool PosixFiles::CanOpenForReading(const std::string& path) {
  if (kept_.AnswersTest(path)) {
    return true;
  }
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  std::string host;
  RegularOpen opened;
  try {
    opened = OpenHost(path, host, kFlags);
  } catch (const Failure&) {
    return false;
  }
  if (opened.NotRegular()) {
    // Another special file is there, so that its open is refused by name, never taken for
    // a missing file; a directory has always counted as missing.
    return opened.kind != FileKind::kDirectory;
  }
  if (opened.fd < 0) {
    return false;
  }
  FdCloser closer(opened.fd);
  const SharedFileSystem fs = FileSystem(opened);
  if (HeldAgainstReaders(opened.fd, fs, kept_.Hold())) {
    return false;
  }
  kept_.KeepTested(KeptDescriptor{path, std::move(host), kFlags, opened, fs, {}});
  // Released only once KeepTested has returned, so that a throw on the way there still closes the
  // descriptor.
  closer.Release();
  return true;
}

// An unmapped drive is reported first, since its path has no host file to look at. stat follows
// links, so a link to a directory counts as one. An empty result means there is nothing to add, as
// for a plain missing file.
std::string PosixFiles::WhyAbsent(const std::string& path) {
  if (std::optional<char> drive = Map().UnmappedDrive(path)) return UnmappedDriveText(*drive);
  const HostNames::Resolution r = names_.Resolve(path);
  struct stat st {};
  if (r.failure == 0 && r.found && HostCall<&HostCalls::stat>(r.host_path.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    return "is a directory";
  }
  return {};
}

void PosixFiles::Remove(const std::string& path) {
  // Done first, since a descriptor kept for this path would let a later test or Open reach the
  // removed file.
  kept_.Drop(path);
  const HostNames::Resolution r = names_.Resolve(path);
  if (r.failure != 0) {
    throw Failure{r.failure, false, path};
  }
  const std::string& host = r.host_path;
  // The remembered name goes even if the removal then fails, and r holds its own copy of the host
  // path, so host stays valid.
  names_.Forget(path);
  struct stat st;
  // lstat looks at a link itself, as unlink does: a link to a directory passes the check below and
  // only the link is removed.
  if (HostCall<&HostCalls::lstat>(host.c_str(), &st) != 0) {
    ThrowHostError(errno, host, path);
  }
  if (S_ISDIR(st.st_mode)) {
    throw Failure{failure::kPathFileAccessError, false, path};
  }
  if (HostCall<&HostCalls::unlink>(host.c_str()) != 0) {
    ThrowHostError(errno, host, path);
  }
}

}  // namespace nodlog
