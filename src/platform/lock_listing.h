#ifndef NODLOG_PLATFORM_LOCK_LISTING_H_
#define NODLOG_PLATFORM_LOCK_LISTING_H_

#include <sys/types.h>

namespace nodlog {

// The kinds of lock /proc/locks names ("FLOCK", "POSIX").
enum class ListedLock { kFlock, kPosix };

// The process, other than `passed_over`, that holds a write lock (an exclusive flock, a POSIX
// write lock) of `kind` on the file of `device` and `inode`, as /proc/locks lists it
// ("1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"); 0 when the host does not tell (no
// /proc, a lock of an open file description, which it lists without a process). The caller
// knows the lock to be held: the listing is read again when it is not in it, since the kernel
// hands it out a page at a time, counting its lines afresh for each, and a lock taken or given
// back elsewhere meanwhile can shift one past the reader.
pid_t ListedWriteLockHolder(dev_t device, ino_t inode, ListedLock kind, pid_t passed_over = 0);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_LOCK_LISTING_H_
