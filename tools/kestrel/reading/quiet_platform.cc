#include "kestrel/reading/quiet_platform.h"

#include <utility>

#include "platform/host_clock.h"
#include "support/files.h"

namespace nodlog::kestrel {

QuietPlatform::QuietPlatform(std::vector<std::string> environment, std::string working_dir)
    : environment_(std::move(environment)), files_(environment_, std::move(working_dir)) {}

std::string QuietPlatform::Date() { return LocalDate(); }
std::string QuietPlatform::Time() { return LocalTime(); }

HomeDirSearch BoardHomeDir(QuietPlatform& platform) {
  return FindHomeDir(platform.Environment(),
                     [&platform](const std::string& path) { return FileExists(platform, path); });
}

}  // namespace nodlog::kestrel
