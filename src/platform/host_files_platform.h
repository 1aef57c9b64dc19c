#ifndef NODLOG_PLATFORM_HOST_FILES_PLATFORM_H_
#define NODLOG_PLATFORM_HOST_FILES_PLATFORM_H_

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix_files.h"

namespace nodlog {

// The base of every platform whose files are the host's: the file calls forward to the
// PosixFiles that Files() gives. A platform that does more around a file call (records it,
// injects a failure) overrides that call and forwards to this one for the file itself.
class HostFilesPlatform : public Platform {
 public:
  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) override {
    return Files().Open(path, mode, access);
  }
  bool CanOpenForReading(const std::string& path) override {
    return Files().CanOpenForReading(path);
  }
  std::string WhyAbsent(const std::string& path) override { return Files().WhyAbsent(path); }
  void Remove(const std::string& path) override { Files().Remove(path); }

 protected:
  // The host's files through the drive mapping this platform stands for.
  virtual PosixFiles& Files() = 0;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_HOST_FILES_PLATFORM_H_
