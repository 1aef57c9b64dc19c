// Placeholder; the host implementation replaces this file.
#include "platform/platform_posix.h"

namespace nodlog {
std::unique_ptr<Platform> CreatePosixPlatform(int, char**) { return nullptr; }
}  // namespace nodlog
