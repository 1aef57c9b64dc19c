#ifndef NODLOG_PLATFORM_POSIX_FILES_H_
#define NODLOG_PLATFORM_POSIX_FILES_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/path_map.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {

// The file services of the platform on the host: DOS paths through a PathMap, channels on
// POSIX descriptors. Sharing is always deny-none; what the locks of other processes refuse
// is decided by the sharing rule (platform/sharing_rule.h), and a refusal is failure 70.
// Only regular files are opened: any other file there is failure 75, found without waiting
// (a FIFO never holds an open). Host errors become failure numbers through FailureFromErrno.
class PosixFiles {
 public:
  explicit PosixFiles(PathMap map) : map_(std::move(map)) {}

  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) const;
  bool CanOpenForReading(const std::string& path) const;
  void Remove(const std::string& path) const;

  const PathMap& Map() const { return map_; }

 private:
  // The resolution of a DOS path; throws Failure when it has no host path.
  PathMap::Resolution Resolved(const std::string& path) const;
  // Opens the host file of `path` (open(2) `flags`, never waiting, a regular file only),
  // setting `host` to its host path. Keeps the map's memory true: a remembered name that
  // has gone is looked up again, and a created name makes its directory be read afresh.
  RegularOpen OpenResolved(const std::string& path, std::string& host, int flags) const;
  // FileSystemOf for an open file, asked once a run for each device: a file system keeps
  // its type while it is mounted.
  SharedFileSystem FileSystem(const RegularOpen& opened) const;

  PathMap map_;
  mutable std::vector<std::pair<dev_t, SharedFileSystem>> file_systems_;  // device -> kind
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_POSIX_FILES_H_
