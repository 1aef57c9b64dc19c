#ifndef NODLOG_TESTS_PLATFORM_TEMP_TREE_H_
#define NODLOG_TESTS_PLATFORM_TEMP_TREE_H_

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace nodlog::testing {

// A new directory (mode 0700) under the system's temporary directory, its name starting with
// `prefix`. Throws when none can be made, so that no test goes on in a directory it did not make.
inline std::filesystem::path MakeTempDir(const std::string& prefix = "nodlog") {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("cannot make a temporary directory", pattern,
                                            std::error_code(errno, std::generic_category()));
  }
  return pattern;
}

// A temporary host directory, removed with everything in it at the end of the test.
class TempTree {
 public:
  TempTree() : root_(MakeTempDir().string()) {
    std::filesystem::permissions(root_, std::filesystem::perms::all &
                                            ~std::filesystem::perms::others_write &
                                            ~std::filesystem::perms::group_write);
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a file (directories made as needed) and returns its host path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = Path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string MakeDir(const std::string& relative) const {
    std::filesystem::create_directories(Path(relative));
    return Path(relative);
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string root_;
};

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_PLATFORM_TEMP_TREE_H_
