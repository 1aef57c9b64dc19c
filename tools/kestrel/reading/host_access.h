#ifndef NODLOG_TOOLS_KESTREL_READING_HOST_ACCESS_H_
#define NODLOG_TOOLS_KESTREL_READING_HOST_ACCESS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_names.h"

namespace nodlog::kestrel {

// Whether the program could write a host file now, found without changing anything.
struct WriteAccess {
  bool exists = false;    // the file is there
  bool writable = false;  // it can be opened for writing, or created when it is missing
  std::string why;        // when not writable: the reason, for the sysop
};
// An existing file is opened for writing and closed at once (its bytes and times stay); a
// missing one needs a directory that the process may create files in.
WriteAccess ProbeWrite(const std::string& host_path);

// The lock by which another process keeps nodlog from the file's bytes now, as the sharing
// rule sees it (LockAgainstReaders): "an exclusive flock", "a write lock from byte N", and
// the holder where the host tells it (/proc/locks names the process of a flock and of a
// process's record lock, not of an open file description's): ", process 4242"; empty when
// there is none or the file cannot be opened.
std::string HeldLock(const std::string& host_path);
// For a file that another process holds against reading now, what a command says after its
// path: "locked by another process (HeldLock)"; empty when none does or `dos` maps nowhere.
// A lock is never said as a missing, empty or free file.
std::string LockedFault(HostNames& names, const std::string& dos);

// Why the drive mapping gives the DOS path `dos` no host path, as its Resolution's `failure`
// says: UnmappedDriveText ("drive D: is not mapped (set KESTREL_DRIVE_D to its host
// directory)"), or "not a usable path (failure N)".
// The one text of kestrel for a path that maps nowhere.
std::string PathFault(std::string_view dos, int16_t failure);

// True when the host path is a directory.
bool IsHostDirectory(const std::string& host_path);

// Only regular files are read, as nodlog reads only those; the look never waits, not even
// on a FIFO. What a path names when it is there but no regular file, for the sysop: "is a
// FIFO, not a regular file" (a character device, a block device, a socket), "is a
// directory, not a file"; empty for a regular file and for nothing there. KindFault words a
// kind of NonRegularKind (platform/regular_file.h).
std::string KindFault(std::string_view kind);
std::string NotAFile(const std::string& host_path);
// The same for a DOS path through the drive mapping; empty when it maps nowhere.
std::string NotAFile(HostNames& names, const std::string& dos);

// A regular host file read for the tools: never a directory, device or FIFO (opened without
// waiting, so a FIFO cannot block), and never more than the caller's limit.
struct HostFile {
  bool ok = false;
  std::string bytes;  // the first min(size, limit) bytes
  uint64_t size = 0;  // the file's length
  std::string error;  // when not ok: "not found", a NotAFile text, ...
};
HostFile ReadRegularFile(const std::string& host_path, size_t limit);

// Standard input, at most `limit` + 1 bytes (so that more than `limit` can be told).
std::string ReadStandardInput(size_t limit);

// Why a host path is no regular file that can be read ("not found", "is a directory, not a
// file", ...), or empty; the look never waits, not even on a FIFO.
std::string RegularFileFault(const std::string& host_path);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_HOST_ACCESS_H_
