#ifndef NODLOG_PLATFORM_SHARING_RULE_H_
#define NODLOG_PLATFORM_SHARING_RULE_H_

#include <fcntl.h>

#include <cstdint>
#include <optional>

namespace nodlog {

// How the locks of other processes bear on this one's use of a file, as DOS sharing has it.
// Every decision of that kind is taken here, for the files, the channels and the tools:
//
// - A record lock of another process (fcntl or open-file-description, any range, the whole
//   file included) never stops an open and never makes a file missing.
// - Reading bytes inside a range another holds write-locked, or writing bytes inside a range
//   another holds locked at all, is refused (failure 70 for the caller).
// - Only an exclusive flock stands for a share mode that denies others: the open is refused
//   and the file counts as missing. Not so on kNetwork, where flock is a byte-range lock and
//   cannot be told from a record lock: there no lock stops an open or makes a file missing.
// - Truncating needs no lock of another anywhere on the file.
//
// Each function takes an open descriptor of the file and the kind of its file system
// (FileSystemOf), probes without waiting and leaves no lock behind unless it says so.

// kNetwork: a file system shared with other machines that carries flock as a byte-range
// lock over the whole file (NFS, SMB/CIFS, FUSE, 9p, Ceph). There a read or write that the
// server refuses with EACCES is a lock conflict; the length is asked of the server, never
// taken from a cache; a record read holds a read lock over its bytes, which makes a client
// revalidate what it cached (NFS); and what was written under the guard is on the server
// before the guard goes.
enum class SharedFileSystem { kLocal, kNetwork };

// The kind of the file system `fd` is on, told by its type: one fstatfs, and it stays so
// while it is mounted.
SharedFileSystem FileSystemOf(int fd);

// Sets `length` to the file's length: on kNetwork the server's (statx forcing a sync),
// never a cached one. Returns 0, or the errno value of the failing call.
int FileLength(int fd, SharedFileSystem fs, int64_t& length);

// Before the guard goes after writes under it: on kNetwork the written bytes are put on the
// server (fdatasync), since the next holder decides from the server's length. Returns 0, or
// the errno value of the failing call.
int PublishGuardedWrites(int fd, SharedFileSystem fs);

// Whether the shared flock that asks for an exclusive one of another is given back at once
// or held while `fd` stays open (kWhileOpen: then nobody can take an exclusive flock on the
// file until it is closed; on kNetwork no flock is taken either way).
enum class ShareHold { kGiveBack, kWhileOpen };

// May the open of `fd` (just made) stand: false while another holds the file in a share
// mode that denies others.
bool MayOpen(int fd, SharedFileSystem fs, ShareHold hold = ShareHold::kGiveBack);

// True while the file counts as missing to a test of whether it is there.
bool HeldAgainstReaders(int fd, SharedFileSystem fs, ShareHold hold = ShareHold::kGiveBack);

// May the file be cut to nothing (output mode): no lock of another on any of its bytes.
bool MayTruncate(int fd, SharedFileSystem fs);

// May the `length` bytes at `start` be written.
bool MayWrite(int fd, SharedFileSystem fs, int64_t start, int64_t length);

// How many of the `length` bytes at `start` may be read now: all of them, or those before
// the nearest byte another holds write-locked; 0 when that is the byte at `start`.
int64_t ReadableLength(int fd, SharedFileSystem fs, int64_t start, int64_t length);

// A read of the `length` bytes at `start`, asked for before the read and held until it is
// done. On kNetwork the bytes are read-locked for as long as this lives, which makes a
// client revalidate what it cached; where the server keeps no locks, and on kLocal, the
// region is probed instead.
class RegionRead {
 public:
  RegionRead(int fd, SharedFileSystem fs, int64_t start, int64_t length);
  ~RegionRead();
  RegionRead(const RegionRead&) = delete;
  RegionRead& operator=(const RegionRead&) = delete;

  // False when another holds a lock on the bytes that refuses the read.
  bool Granted() const { return granted_; }

 private:
  int fd_;
  struct flock lock_ {};
  bool locked_ = false;
  bool granted_ = true;
};

// True when `err`, the error of a read or write on a file that opened, is the server
// enforcing another's lock (SMB without its POSIX extensions): a lock conflict.
bool IsLockRefusal(int err, SharedFileSystem fs);

// What keeps readers from the file's bytes now, for a report: a share mode (an exclusive
// flock, only where one can be told), else the nearest write lock of another; nothing when
// the bytes are free.
struct LockAgainstReading {
  bool share_mode = false;
  int64_t start = 0;  // of the write lock, when no share mode
};
std::optional<LockAgainstReading> LockAgainstReaders(int fd, SharedFileSystem fs);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_SHARING_RULE_H_
