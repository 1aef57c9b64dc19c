#ifndef NODLOG_PLATFORM_POSIX_FILES_H_
#define NODLOG_PLATFORM_POSIX_FILES_H_

#include <chrono>
#include <memory>
#include <optional>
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
  ~PosixFiles() { DropProbe(); }
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) const;
  bool CanOpenForReading(const std::string& path) const;
  // As Platform::WhyAbsent.
  std::string WhyAbsent(const std::string& path) const;
  void Remove(const std::string& path) const;

  const PathMap& Map() const { return map_; }

  // How long the descriptor of a test that found a file is kept for its open (below).
  static constexpr std::chrono::milliseconds kProbeLife{500};

 private:
  // The resolution of a DOS path; throws Failure when it has no host path.
  PathMap::Resolution Resolved(const std::string& path, bool absent_as_written = false) const;
  // Opens the host file of `path` (open(2) `flags`, never waiting, a regular file only),
  // setting `host` to its host path. Keeps the map's memory true: a remembered name that
  // has gone is looked up again, and a created name makes its directory be read afresh.
  RegularOpen OpenResolved(const std::string& path, std::string& host, int flags) const;
  // FileSystemOf for an open file, asked once a run for each device: a file system keeps
  // its type while it is mounted.
  SharedFileSystem FileSystem(const RegularOpen& opened) const;

  // A test of whether a file is there is mostly followed by the open of that file: the
  // descriptor of the last CanOpenForReading that found a regular file is kept (without a
  // lock) for an Open of the same path that only reads and follows within kProbeLife, which
  // takes it in place of a second open. Any other file call of this object closes it first.
  // (A long-lived user, such as a watching view, may test a file and then wait: what it opens
  // after the wait is looked up again.)
  struct KeptProbe {
    std::string path;  // the DOS path, as asked
    std::string host;
    RegularOpen opened;
    SharedFileSystem fs = SharedFileSystem::kLocal;
    std::chrono::steady_clock::time_point kept_at;
  };
  // The kept descriptor of `path` when an open with `flags` may take it; nothing is kept
  // afterwards either way.
  std::optional<KeptProbe> TakeProbe(const std::string& path, int flags) const;
  void DropProbe() const;

  PathMap map_;
  mutable std::optional<KeptProbe> probe_;
  mutable std::vector<std::pair<dev_t, SharedFileSystem>> file_systems_;  // device -> kind
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_POSIX_FILES_H_
