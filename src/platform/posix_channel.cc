/*
 * Carries out the reads, writes, line input and guard locking of one open file, with errors
 * leaving as a thrown Failure that carries the DOS path. Line input runs from ReadLine through
 * AtEnd and Fill into buffer_, at an offset of its own. Record reads and writes go by explicit
 * position and leave the descriptor's offset alone, while output writes depend on it. Put marks
 * writes made between Guard and Unguard, and Unguard publishes them before it lets the guard go.
 */
#include "platform/posix_channel.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "platform/file_locks.h"
#include "platform/host_calls.h"
#include "platform/host_errors.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {
namespace {

constexpr size_t kBlock = 4096;

}  // namespace

PosixChannel::PosixChannel(int fd, FileMode mode, FileAccess access, std::string host_path,
                           std::string dos_path, SharedFileSystem fs, bool created,
                           std::optional<int64_t> length_now)
    : fd_(fd),
      mode_(mode),
      access_(access),
      fs_(fs),
      host_path_(std::move(host_path)),
      dos_path_(std::move(dos_path)),
      created_(created),
      length_at_open_(length_now) {}

void PosixChannel::Fail(int16_t number) const { throw Failure{number, false, dos_path_}; }

// Takes the errno by value, so a caller that makes further calls first must save it. A refusal
// caused by a lock becomes failure 70 here instead of going through the general error mapping.
void PosixChannel::FailHost(int err) const {
  if (IsLockRefusal(err, fs_)) {
    Fail(failure::kPermissionDenied);
  }
  ThrowHostError(err, host_path_, dos_path_);
}

// A channel destroyed while still guarded closes fd_ rather than passing it on. The catch keeps an
// allocation failure from leaving the destructor, which would end the process.
PosixChannel::~PosixChannel() {
  if (guard_fd_ >= 0) {
    HostCallTable().close(guard_fd_);
  }
  if (keeper_ != nullptr && !guarded_) {
    RegularOpen opened;
    opened.fd = fd_;
    opened.device = device_;
    opened.inode = inode_;
    try {
      keeper_->GiveBack(
          KeptDescriptor{std::move(dos_path_), std::move(host_path_), flags_, opened, fs_, {}});
      // The keeper owns the descriptor now; closing it here too could hit an unrelated file that
      // has since got the same number.
      return;
    } catch (const std::bad_alloc&) {
      // closed below
    }
  }
  HostCallTable().close(fd_);
}

// The length from the open answers one call only and is used up by it, so a second call asks the
// host.
int64_t PosixChannel::Length() {
  if (length_at_open_) {
    const int64_t length = *length_at_open_;
    length_at_open_.reset();
    return length;
  }
  int64_t length = 0;
  if (int err = FileLength(fd_, fs_, length); err != 0) {
    FailHost(err);
  }
  return length;
}

// Sized for the full request, then cut to what was read: 10 bytes asked at position 7 of a 10-byte
// file give a string of 4.
std::string PosixChannel::Get(int64_t position, size_t n) {
  std::string out;
  out.resize(n);
  out.resize(GetInto(position, out));
  return out;
}

// Positions count from 1, so position 1 is file offset 0. An empty span returns 0 only after the
// mode, position and access checks, so a wrong call fails whatever its size.
size_t PosixChannel::GetInto(int64_t position, std::span<char> into) {
  length_at_open_.reset();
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

// The region stays in scope for the whole loop. Short reads are continued until n bytes are in or
// pread returns 0 at the end of the file; an error after some bytes throws, and their count is
// lost.
size_t PosixChannel::ReadAt(char* out, size_t n, int64_t start) {
  const RegionRead region(fd_, fs_, start, static_cast<int64_t>(n));
  if (!region.Granted()) {
    Fail(failure::kPermissionDenied);
  }
  size_t got = 0;
  int err = 0;
  while (got < n) {
    const ssize_t r =
        HostCall<&HostCalls::pread>(fd_, static_cast<void*>(out + got), n - got,
                                    static_cast<off_t>(start + static_cast<int64_t>(got)));
    if (r < 0) {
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
  length_at_open_.reset();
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
  // A short write resumes where it stopped: if 60 of 100 bytes go out, the next call writes 40 at
  // start + 60. Bytes already written stay in the file when a later call fails.
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t w = HostCall<&HostCalls::pwrite>(
        fd_, static_cast<const void*>(bytes.data() + put), bytes.size() - put,
        static_cast<off_t>(start + static_cast<int64_t>(put)));
    if (w < 0) {
      FailHost(errno);
    }
    put += static_cast<size_t>(w);
  }
  // Stays set until Unguard; a Put made without the guard does not change it.
  wrote_guarded_ = wrote_guarded_ || guarded_;
}

// Drops the bytes already handed out and appends the next block, so pointers into buffer_ are
// invalid afterwards. With no locks, a 5000-byte file gives 4096 bytes, then 904, then false.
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
  const ssize_t r = HostCall<&HostCalls::pread>(fd_, static_cast<void*>(buffer_.data() + old), want,
                                                static_cast<off_t>(read_offset_));
  if (r < 0) {
    // errno is saved before the resize, which removes the filler bytes that ReadLine would
    // otherwise hand out as file content.
    int err = errno;
    buffer_.resize(old);
    FailHost(err);
  }
  buffer_.resize(old + static_cast<size_t>(r));
  read_offset_ += r;
  return r > 0;
}

// Reads from the file only when the buffer is used up, so it can itself fail on a lock or host
// error. No end mark is stored: a file that has grown since gives more on the next call.
bool PosixChannel::AtEnd() {
  length_at_open_.reset();
  if (mode_ != FileMode::kInput) {
    Fail(failure::kBadFileMode);
  }
  return buffer_pos_ == buffer_.size() && !Fill();
}

// AtEnd checks the mode and ensures at least one byte is waiting. A line ends at LF, CR or CR LF,
// and a last line without an ending is returned as it is.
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
    // When CR is the last byte buffered, the next block must be read to see whether LF follows, or
    // the next call would return a false empty line. stop is not used after that Fill, which may
    // move the buffer.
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
  length_at_open_.reset();
  if (mode_ != FileMode::kOutput && mode_ != FileMode::kAppend) {
    Fail(failure::kBadFileMode);
  }
  if (bytes.empty()) {
    return;
  }
  // For append this is only the offset to check against locks, since O_APPEND places the bytes.
  // Length asks the host here because the length from the open was dropped above.
  const off_t at = mode_ == FileMode::kAppend
                       ? static_cast<off_t>(Length())
                       : HostCall<&HostCalls::lseek>(fd_, off_t{0}, int{SEEK_CUR});
  if (at < 0) {
    FailHost(errno);
  }
  if (!MayWrite(fd_, fs_, at, static_cast<int64_t>(bytes.size()))) {
    Fail(failure::kPermissionDenied);
  }
  size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t w = HostCall<&HostCalls::write>(fd_, static_cast<const void*>(bytes.data() + put),
                                                  bytes.size() - put);
    if (w < 0) {
      const int err = errno;
      // A line is written whole or not at all: a full disk or a file-size limit that let
      // part of it through leaves no cut line behind (for the next run to end and keep).
      // Only while the file ends with this write's bytes, so another's append stays.
      struct stat st {};
      // For example, if 50 bytes of a line went in at offset 1000, the cut back to 1000 happens
      // only while the size is 1050.
      if (put > 0 && HostCall<&HostCalls::fstat>(fd_, &st) == 0 &&
          st.st_size == at + static_cast<off_t>(put)) {
        (void)!HostCall<&HostCalls::ftruncate>(fd_, at);
      }
      FailHost(err);
    }
    put += static_cast<size_t>(w);
  }
}

void PosixChannel::Guard() {
  length_at_open_.reset();
  int fd = fd_;
  if (!Writable() || mode_ == FileMode::kInput) {
    // The guard is a write lock, which needs a descriptor open for writing.
    if (guard_fd_ < 0) {
      const RegularOpen opened = OpenRegularFile(host_path_, O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (opened.NotRegular()) {
        Fail(failure::kPathFileAccessError);  // replaced since the channel was opened
      }
      if (opened.fd < 0) {
        FailHost(opened.err);
      }
      // Kept for later Guard calls and closed by the destructor; Unguard must release on this same
      // descriptor.
      guard_fd_ = opened.fd;
    }
    fd = guard_fd_;
  }
  if (int err = TakeGuard(fd); err != 0) {
    FailHost(err);
  }
  guarded_ = true;
}

// Publishing comes before the release. If it fails, the throw leaves the guard held and both flags
// set.
void PosixChannel::Unguard() {
  length_at_open_.reset();
  if (wrote_guarded_) {
    if (int err = PublishGuardedWrites(fd_, fs_); err != 0) {
      FailHost(err);
    }
  }
  guarded_ = false;
  wrote_guarded_ = false;
  int fd = guard_fd_ >= 0 ? guard_fd_ : fd_;
  if (int err = ReleaseGuard(fd); err != 0) {
    FailHost(err);
  }
}

}  // namespace nodlog
