#ifndef NODLOG_PLATFORM_POSIX_FILES_H_
#define NODLOG_PLATFORM_POSIX_FILES_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_names.h"
#include "platform/kept_descriptors.h"
#include "platform/platform.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {

// The file services of the platform on the host: DOS paths through HostNames, channels on
// POSIX descriptors. Sharing is always deny-none; what the locks of other processes refuse
// is decided by the sharing rule (platform/sharing_rule.h), and a refusal is failure 70.
// Only regular files are opened: any other file there is failure 75, found without waiting
// (a FIFO never holds an open). Host errors become failure numbers through FailureFromErrno.
class PosixFiles {
 public:
  // `environment` holds "NAME=value" strings (the drives); `working_dir` is a host directory.
  // `keeping`: how long the descriptors it opens are kept (kept_descriptors.h).
  PosixFiles(const std::vector<std::string>& environment, std::string working_dir,
             Keeping keeping = Keeping::kBriefly)
      : names_(environment, std::move(working_dir)), kept_(keeping) {}
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode, FileAccess access);
  // A test that finds a file keeps its descriptor for the open that mostly follows
  // (KeptDescriptors).
  bool CanOpenForReading(const std::string& path);
  // As Platform::WhyAbsent.
  std::string WhyAbsent(const std::string& path);
  void Remove(const std::string& path);

  // The process ends next: the descriptors kept are left for its end to close.
  void LeaveKeptToExit() { kept_.Forget(); }

  HostNames& Names() { return names_; }
  const PathMap& Map() const { return names_.Map(); }

 private:
  // FileSystemOf for an open file, asked once a run for each device: a file system keeps
  // its type while it is mounted.
  SharedFileSystem FileSystem(const RegularOpen& opened);

  // names_.Open, once more after the kept descriptors are closed when descriptors ran out.
  RegularOpen OpenHost(const std::string& path, std::string& host, int flags);

  HostNames names_;
  KeptDescriptors kept_;
  std::vector<std::pair<dev_t, SharedFileSystem>> file_systems_;  // device -> kind
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_POSIX_FILES_H_
