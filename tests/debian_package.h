#ifndef NODLOG_TESTS_DEBIAN_PACKAGE_H_
#define NODLOG_TESTS_DEBIAN_PACKAGE_H_

#include <filesystem>
#include <string>
#include <vector>

#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog::testing {

// The build's Debian package, made by cpack in `tree`/pack: the path of the .deb, or empty
// (with cpack's output in `log`) when none was made.
inline std::string BuildDebianPackage(const TempTree& tree, std::string& log) {
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + tree.root()};
  ProcessResult pack =
      RunProcess({NODLOG_CPACK_COMMAND, "-G", "DEB", "--config",
                  std::string(NODLOG_BUILD_DIR) + "/CPackConfig.cmake", "-B", tree.Path("pack")},
                 env);
  log = pack.out + pack.err;
  if (pack.status != 0) return "";
  for (const auto& e : std::filesystem::directory_iterator(tree.Path("pack"))) {
    if (e.path().extension() == ".deb") return e.path().string();
  }
  return "";
}

// The package's files unpacked into `tree`/root, as dpkg would put them under /: the host
// path of that root (its programs are in root/usr/bin), or empty when that failed (`log`
// says why).
inline std::string UnpackDebianPackage(const TempTree& tree, std::string& log) {
  const std::string deb = BuildDebianPackage(tree, log);
  if (deb.empty()) return "";
  ProcessResult unpack =
      RunProcess({NODLOG_DPKG_DEB, "-x", deb, tree.Path("root")}, {"PATH=/usr/bin:/bin"});
  log += unpack.out + unpack.err;
  return unpack.status == 0 ? tree.Path("root") : "";
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_DEBIAN_PACKAGE_H_
