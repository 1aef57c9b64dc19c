#ifndef NODLOG_PLATFORM_PLATFORM_POSIX_H_
#define NODLOG_PLATFORM_PLATFORM_POSIX_H_

#include <memory>

#include "platform/platform.h"

namespace nodlog {

// The host platform: the process's arguments and environment, files through the drive
// mapping, the terminal on standard output (when it is one), the real clock.
std::unique_ptr<Platform> CreatePosixPlatform(int argc, char** argv);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_PLATFORM_POSIX_H_
