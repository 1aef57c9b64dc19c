#ifndef NODLOG_PLATFORM_POSIX_CHANNEL_H_
#define NODLOG_PLATFORM_POSIX_CHANNEL_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/kept_descriptors.h"
#include "platform/platform.h"
#include "platform/sharing_rule.h"

namespace nodlog {

// A FileChannel on an open host descriptor, which it owns and closes. Its failures name
// `dos_path`, the file as the program named it at the open.
//
// kInput reads ahead in blocks; every other operation is one system call on the file
// (pread/pwrite/write), so a write failure surfaces at the write. Before a read or write,
// the sharing rule is asked about the region's locks (refused: failure 70). Line and
// record operations on a channel of the other kind are failure 54; a read on a write-only
// channel or a write on a read-only one is failure 75.
// The most of a line that line input keeps (a BASIC string's limit); the rest of a longer
// line is read over and dropped, so memory stays bounded whatever the file holds.
inline constexpr size_t kMaxLineLength = 32767;

class PosixChannel : public FileChannel {
 public:
  PosixChannel(int fd, FileMode mode, FileAccess access, std::string host_path,
               std::string dos_path, SharedFileSystem fs = SharedFileSystem::kLocal,
               bool created = false, std::optional<int64_t> length_now = std::nullopt);
  ~PosixChannel() override;
  PosixChannel(const PosixChannel&) = delete;
  PosixChannel& operator=(const PosixChannel&) = delete;

  int64_t Length() override;
  std::string Get(int64_t position, size_t n) override;
  size_t GetInto(int64_t position, std::span<char> into) override;
  void Put(int64_t position, std::string_view bytes) override;
  bool AtEnd() override;
  std::string ReadLine() override;
  void Write(std::string_view bytes) override;
  void Guard() override;
  void Unguard() override;
  bool CreatedByOpen() const override { return created_; }
  bool LengthMayLag() const override { return fs_ == SharedFileSystem::kNetwork; }

  // At its close the channel gives its descriptor (opened with `flags`, of the file
  // `device`/`inode`) to `keeper`, which outlives it, unless it holds the guard then.
  void GiveBackAtClose(KeptDescriptors& keeper, int flags, dev_t device, ino_t inode) {
    keeper_ = &keeper;
    flags_ = flags;
    device_ = device;
    inode_ = inode;
  }

 private:
  // Reads the next block of line input; false at the end of the file.
  bool Fill();
  bool Readable() const { return access_ != FileAccess::kWrite; }
  bool Writable() const { return access_ != FileAccess::kRead; }
  [[noreturn]] void Fail(int16_t number) const;
  [[noreturn]] void FailHost(int err) const;

  // Reads up to n bytes at `start`, to the end of the file, as a RegionRead (refused:
  // failure 70).
  size_t ReadAt(char* out, size_t n, int64_t start);

  int fd_;
  FileMode mode_;
  FileAccess access_;
  SharedFileSystem fs_;
  std::string host_path_;
  std::string dos_path_;
  std::string buffer_;          // line input read ahead
  size_t buffer_pos_ = 0;       // next byte of buffer_ to hand out
  int64_t read_offset_ = 0;     // file offset of the next block
  int guard_fd_ = -1;           // descriptor holding the guard when fd_ cannot
  bool wrote_guarded_ = false;  // a Put while the guard is held
  bool guarded_ = false;
  bool created_;  // the open made the file
  // The file's length as the open found it, for a Length that follows the open with nothing
  // between (a channel's first question is mostly that): any other call drops it.
  std::optional<int64_t> length_at_open_;
  KeptDescriptors* keeper_ = nullptr;  // GiveBackAtClose's
  int flags_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_POSIX_CHANNEL_H_
