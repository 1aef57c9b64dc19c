#ifndef NODLOG_PLATFORM_REGULAR_FILE_H_
#define NODLOG_PLATFORM_REGULAR_FILE_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// Only regular files are ever used. A FIFO, device, directory or socket in place of a file
// is refused, and looking at it never waits: a FIFO cannot hold an open, a device is never
// read.

// What a file is, by its mode (st_mode).
enum class FileKind {
  kRegular,
  kDirectory,
  kFifo,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
  kOther
};
FileKind KindOfMode(mode_t mode);
// "a directory", "a FIFO", "a character device", "a block device", "a socket", "a special
// file"; empty for a regular file.
std::string_view KindName(FileKind kind);

// KindName of a file of mode `mode`.
std::string_view NonRegularKind(mode_t mode);

// The same for the host file at `host_path` (symbolic links followed, as an open does);
// empty for a regular file and for a path that names nothing. Never waits.
std::string NonRegularKindAt(const std::string& host_path);

// An open of a host file that never waits and keeps only a regular file.
struct RegularOpen {
  int fd = -1;  // the descriptor (O_NONBLOCK left set); -1 when refused
  int err = 0;  // when refused: the errno value of the failing call, or 0 for `kind`
  // kRegular, or what is there in place of a regular file (then refused, `err` 0).
  FileKind kind = FileKind::kRegular;
  dev_t device = 0;      // with a descriptor: the device of the file system that holds it
  ino_t inode = 0;       // with a descriptor: the file's inode on that device
  int64_t size = 0;      // with a descriptor: the file's length at the open
  bool created = false;  // with a descriptor: this open made the file (set by the opener)

  bool NotRegular() const { return kind != FileKind::kRegular; }
};
// open(2) of `host_path` with `flags` (and `create_mode` for O_CREAT) and O_NONBLOCK, then
// fstat: a descriptor for a regular file, otherwise nothing is kept open. A write-only open
// of a FIFO that nobody reads fails with ENXIO; it is refused by its kind all the same.
RegularOpen OpenRegularFile(const std::string& host_path, int flags, mode_t create_mode = 0666);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_REGULAR_FILE_H_
