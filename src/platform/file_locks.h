#ifndef NODLOG_PLATFORM_FILE_LOCKS_H_
#define NODLOG_PLATFORM_FILE_LOCKS_H_

#include <chrono>
#include <cstdint>
#include <optional>

namespace nodlog {

// Probes of the locks that other processes hold on an open file, and the guard lock.
// Probes leave no lock behind unless asked to. Record locks (fcntl, open-file-description or
// per-process) and flock locks are both seen.

// The byte where the guard lock lives: far beyond any real data, so that it conflicts only
// with other guards. Region probes stop short of it.
inline constexpr int64_t kGuardOffset = int64_t{1} << 40;

enum class LockUse { kRead, kWrite };

// The start of the first region of [start, start + length) that another holder locks in a
// way that conflicts with `use` (a read conflicts with write locks, a write with any lock);
// nothing when the region is free. A zero length means up to kGuardOffset.
std::optional<int64_t> ConflictingLockStart(int fd, LockUse use, int64_t start, int64_t length);

// True when another open file holds an exclusive flock on the file. The shared flock that
// asks is given back at once, or, without `give_back`, held on `fd` until it is closed.
bool ExclusiveFlockHeldByOther(int fd, bool give_back = true);

// How long TakeGuard keeps trying while another holds the guard byte. Guards are held for a
// few system calls (longer on a network file system), so nodes' own guards never outlast it.
inline constexpr std::chrono::milliseconds kGuardPatience{2000};

// Takes the guard / gives it back. `fd` must be open for writing. Return an errno value, 0
// on success. Taking waits at most kGuardPatience: EAGAIN when another still holds the
// guard byte then (another guard, or a record lock that covers it, such as a whole-file
// lock).
int TakeGuard(int fd);
int ReleaseGuard(int fd);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_FILE_LOCKS_H_
