/*
 * Searches /proc/locks for a write lock entry on one file and returns the process id of the first
 * line that matches in kind, device and inode and is not the passed-over process.
 * ListedWriteLockHolder repeats the reading up to four times, stopping at the first that yields a
 * process.
 */
#include "platform/lock_listing.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace nodlog {
namespace {

pid_t HolderInOneReading(dev_t device, ino_t inode, ListedLock kind, pid_t passed_over) {
  const std::string wanted = kind == ListedLock::kFlock ? "FLOCK" : "POSIX";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, type, mode, access, file;
    long pid = 0;
    if (!(fields >> number >> type)) continue;
    if (type == "->") fields >> type;  // a waiter: "1: -> FLOCK ..."
    if (!(fields >> mode >> access >> pid >> file) || type != wanted || access != "WRITE") {
      continue;
    }
    unsigned major = 0, minor = 0;
    unsigned long long listed_inode = 0;
    // Device numbers are listed in hexadecimal and the inode in decimal: 08:11:1234 is read as
    // major 8, minor 17, inode 1234.
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &listed_inode) != 3) continue;
    if (listed_inode == inode && major == ::major(device) && minor == ::minor(device) && pid > 0 &&
        pid != passed_over) {
      return static_cast<pid_t>(pid);
    }
  }
  return 0;
}

}  // namespace

pid_t ListedWriteLockHolder(dev_t device, ino_t inode, ListedLock kind, pid_t passed_over) {
  for (int reading = 0; reading < 4; ++reading) {
    if (const pid_t pid = HolderInOneReading(device, inode, kind, passed_over); pid > 0) return pid;
  }
  return 0;
}

}  // namespace nodlog
