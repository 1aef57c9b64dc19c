#include "platform/posix_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_locks.h"
#include "platform/host_errors.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {
namespace {

constexpr size_t kBlock = 4096;

}  // namespace

PosixChannel::PosixChannel(int fd, FileMode mode, FileAccess access, std::string host_path,
                           std::string dos_path, SharedFileSystem fs, bool created)
    : fd_(fd),
      mode_(mode),
      access_(access),
      fs_(fs),
      host_path_(std::move(host_path)),
      dos_path_(std::move(dos_path)),
      created_(created) {}

void PosixChannel::Fail(int16_t number) const { throw Failure{number, false, dos_path_}; }

void PosixChannel::FailHost(int err) const {
  if (IsLockRefusal(err, fs_)) {
    Fail(failure::kPermissionDenied);
  }
  ThrowHostError(err, host_path_, dos_path_);
}

PosixChannel::~PosixChannel() {
  if (guard_fd_ >= 0) {
    close(guard_fd_);
  }
  close(fd_);
}

int64_t PosixChannel::Length() {
  if (fs_ == SharedFileSystem::kNetwork) {
    // The server's length: a cached one may predate another machine's writes.
    struct statx sx {};
    if (statx(fd_, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx) == 0) {
      return static_cast<int64_t>(sx.stx_size);
    }
    if (errno != ENOSYS) {
      FailHost(errno);
    }
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) {
    FailHost(errno);
  }
  return st.st_size;
}

std::string PosixChannel::Get(int64_t position, size_t n) {
  std::string out;
  out.resize(n);
  out.resize(GetInto(position, out));
  return out;
}

size_t PosixChannel::GetInto(int64_t position, std::span<char> into) {
  if (mode_ != FileMode::kBinary) {
    Fail(failure::kBadFileMode);
  }
  if (position < 1) {
    Fail(failure::kBadRecordNumber);
  }
  if (!Readable()) {
    Fail(failure::kPathFileAccessError);
  }
  if (into.empty()) {
    return 0;
  }
  return ReadAt(into.data(), into.size(), position - 1);
}

size_t PosixChannel::ReadAt(char* out, size_t n, int64_t start) {
  const RegionRead region(fd_, fs_, start, static_cast<int64_t>(n));
  if (!region.Granted()) {
    Fail(failure::kPermissionDenied);
  }
  size_t got = 0;
  int err = 0;
  while (got < n) {
    ssize_t r = pread(fd_, out + got, n - got, start + static_cast<int64_t>(got));
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      err = errno;
      break;
    }
    if (r == 0) {
      break;
    }
    got += static_cast<size_t>(r);
  }
  if (err != 0) {
    FailHost(err);
  }
  return got;
}

void PosixChannel::Put(int64_t position, std::string_view bytes) {
  if (mode_ != FileMode::kBinary) {
    Fail(failure::kBadFileMode);
  }
  if (position < 1) {
    Fail(failure::kBadRecordNumber);
  }
  if (!Writable()) {
    Fail(failure::kPathFileAccessError);
  }
  if (bytes.empty()) {
    return;
  }
  int64_t start = position - 1;
  if (!MayWrite(fd_, fs_, start, static_cast<int64_t>(bytes.size()))) {
    Fail(failure::kPermissionDenied);
  }
  size_t put = 0;
  while (put < bytes.size()) {
    ssize_t w =
        pwrite(fd_, bytes.data() + put, bytes.size() - put, start + static_cast<int64_t>(put));
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      FailHost(errno);
    }
    put += static_cast<size_t>(w);
  }
  wrote_guarded_ = wrote_guarded_ || guarded_;
}

bool PosixChannel::Fill() {
  buffer_.erase(0, buffer_pos_);
  buffer_pos_ = 0;
  // Read up to a conflicting lock further on; fail only when a lock covers the next byte.
  const int64_t readable = ReadableLength(fd_, fs_, read_offset_, static_cast<int64_t>(kBlock));
  if (readable == 0) {
    Fail(failure::kPermissionDenied);
  }
  const auto want = static_cast<size_t>(readable);
  size_t old = buffer_.size();
  buffer_.resize(old + want);
  ssize_t r;
  do {
    r = pread(fd_, buffer_.data() + old, want, read_offset_);
  } while (r < 0 && errno == EINTR);
  if (r < 0) {
    int err = errno;
    buffer_.resize(old);
    FailHost(err);
  }
  buffer_.resize(old + static_cast<size_t>(r));
  read_offset_ += r;
  return r > 0;
}

bool PosixChannel::AtEnd() {
  if (mode_ != FileMode::kInput) {
    Fail(failure::kBadFileMode);
  }
  return buffer_pos_ == buffer_.size() && !Fill();
}

std::string PosixChannel::ReadLine() {
  if (AtEnd()) {
    Fail(failure::kInputPastEnd);
  }
  std::string line;
  for (;;) {
    if (buffer_pos_ == buffer_.size() && !Fill()) {
      return line;
    }
    const char* begin = buffer_.data() + buffer_pos_;
    const char* end = buffer_.data() + buffer_.size();
    const char* stop = std::find_if(begin, end, [](char c) { return c == '\n' || c == '\r'; });
    const auto run = static_cast<size_t>(stop - begin);
    line.append(begin, std::min(run, kMaxLineLength - line.size()));
    buffer_pos_ += run;
    if (stop == end) {
      continue;
    }
    ++buffer_pos_;
    if (*stop == '\r') {
      if (buffer_pos_ == buffer_.size() && !Fill()) {
        return line;
      }
      if (buffer_[buffer_pos_] == '\n') {
        ++buffer_pos_;
      }
    }
    return line;
  }
}

void PosixChannel::Write(std::string_view bytes) {
  if (mode_ != FileMode::kOutput && mode_ != FileMode::kAppend) {
    Fail(failure::kBadFileMode);
  }
  if (bytes.empty()) {
    return;
  }
  off_t at = mode_ == FileMode::kAppend ? Length() : lseek(fd_, 0, SEEK_CUR);
  if (at < 0) {
    FailHost(errno);
  }
  if (!MayWrite(fd_, fs_, at, static_cast<int64_t>(bytes.size()))) {
    Fail(failure::kPermissionDenied);
  }
  size_t put = 0;
  while (put < bytes.size()) {
    ssize_t w = write(fd_, bytes.data() + put, bytes.size() - put);
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int err = errno;
      // A line is written whole or not at all: a full disk or a file-size limit that let
      // part of it through leaves no cut line behind (for the next run to end and keep).
      // Only while the file ends with this write's bytes, so another's append stays.
      struct stat st {};
      if (put > 0 && fstat(fd_, &st) == 0 && st.st_size == at + static_cast<off_t>(put)) {
        (void)!ftruncate(fd_, at);
      }
      FailHost(err);
    }
    put += static_cast<size_t>(w);
  }
}

void PosixChannel::Guard() {
  int fd = fd_;
  if (!Writable() || mode_ == FileMode::kInput) {
    // The guard is a write lock, which needs a descriptor open for writing.
    if (guard_fd_ < 0) {
      const RegularOpen opened = OpenRegularFile(host_path_, O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (!opened.kind.empty()) {
        Fail(failure::kPathFileAccessError);  // replaced since the channel was opened
      }
      if (opened.fd < 0) {
        FailHost(opened.err);
      }
      guard_fd_ = opened.fd;
    }
    fd = guard_fd_;
  }
  if (int err = TakeGuard(fd); err != 0) {
    FailHost(err);
  }
  guarded_ = true;
}

void PosixChannel::Unguard() {
  // The next holder decides from the server's length: what was written under the guard
  // must be there first, not in this client's write-behind.
  if (fs_ == SharedFileSystem::kNetwork && wrote_guarded_ && fdatasync(fd_) != 0) {
    FailHost(errno);
  }
  guarded_ = false;
  wrote_guarded_ = false;
  int fd = guard_fd_ >= 0 ? guard_fd_ : fd_;
  if (int err = ReleaseGuard(fd); err != 0) {
    FailHost(err);
  }
}

}  // namespace nodlog
