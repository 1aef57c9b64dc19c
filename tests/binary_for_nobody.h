#ifndef NODLOG_TESTS_BINARY_FOR_NOBODY_H_
#define NODLOG_TESTS_BINARY_FOR_NOBODY_H_

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform_temp_tree.h"

namespace nodlog::testing {

// A copy of a built program that an unprivileged user can run. The build tree may lie in a
// folder that only its owner may enter (a clone in a private temporary directory, say), so
// a test that drops to user nobody runs this copy instead. The copy goes with the object.
class BinaryForNobody {
 public:
  explicit BinaryForNobody(const std::string& binary) : path_(binary) {
    namespace fs = std::filesystem;
    dir_ = MakeTempDir("nodlog-bin");
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    std::error_code ec;
    fs::permissions(dir_, open, ec);
    const fs::path copy = dir_ / fs::path(binary).filename();
    if (!fs::copy_file(binary, copy, ec)) return;
    fs::permissions(copy, open, ec);
    if (!ec) path_ = copy.string();
  }
  ~BinaryForNobody() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  BinaryForNobody(const BinaryForNobody&) = delete;
  BinaryForNobody& operator=(const BinaryForNobody&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_BINARY_FOR_NOBODY_H_
