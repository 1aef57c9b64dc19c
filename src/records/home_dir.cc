#include "records/home_dir.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_case.h"
#include "records/package_names.h"
#include "support/strings.h"

namespace nodlog {
namespace {

constexpr int kKestrelParts = 3;
constexpr int kPathParts = 25;

bool StartsWithName(std::string_view entry, std::string_view name_and_equals) {
  return EqualsIgnoringAsciiCase(entry.substr(0, name_and_equals.size()), name_and_equals);
}

std::string WithBackslash(std::string dir) {
  if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
  return dir;
}

// A KESTREL part names the home directory when it holds a drive ("C:\...") or, on this
// host, when it is a host path from the root ("/srv/bbs").
bool IsHomeDirPart(const std::string& part) {
  return part.find(":\\") != std::string::npos || (!part.empty() && part.front() == '/');
}

// The value of an environment string "NAME=value" after its first '='.
std::string ValueOf(const std::string& entry) {
  size_t eq = entry.find('=');
  return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

}  // namespace

HomeDirSearch FindHomeDir(const std::vector<std::string>& environment,
                          const std::function<bool(const std::string& dos_path)>& file_exists,
                          const HomeDirSearch& earlier) {
  HomeDirSearch search = earlier;
  search.NoShareCheck = 0;

  for (const std::string& entry : environment) {
    if (!StartsWithName(entry, "KESTREL=")) continue;
    std::array<std::string, kKestrelParts> parts{};
    SplitFields(ValueOf(entry), ";", parts);
    for (std::string& part : parts) part = Trim(UpperCase(part));
    for (const std::string& part : parts) {
      if (part == "NS") search.NoShareCheck = -1;
    }
    for (const std::string& part : parts) {
      if (IsHomeDirPart(part)) {
        search.HomeDir = WithBackslash(part);
        search.HomeDirFound = true;
        break;
      }
    }
  }

  if (Trim(search.HomeDir).empty()) {
    for (const std::string& entry : environment) {
      if (!StartsWithName(entry, "PATH=")) continue;
      const std::string value = ValueOf(entry);
      // A DOS list is split at ";", the host's own list at ":". A value naming a drive
      // ("C:\KESTREL") is a DOS list even without a ";": split at ":" it would lose its drive.
      const bool dos_list =
          value.find(';') != std::string::npos || value.find(":\\") != std::string::npos;
      const std::string_view delims = dos_list ? ";" : ":";
      std::array<std::string, kPathParts> parts{};
      SplitFields(value, delims, parts);
      bool found = false;
      for (std::string& part : parts) {
        part = Trim(UpperCase(part));
        if (part.empty()) continue;
        std::string candidate = WithBackslash(part);
        if (file_exists(candidate + package_file::kProgram) &&
            file_exists(candidate + package_file::kMessages)) {
          search.HomeDir = candidate;
          search.HomeDirFound = true;
          found = true;
          break;
        }
      }
      if (found) break;
    }
  }

  if (!search.HomeDirFound) search.HomeDir.clear();
  return search;
}

}  // namespace nodlog
