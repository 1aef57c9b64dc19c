#ifndef NODLOG_FUZZ_FUZZ_BOARD_H_
#define NODLOG_FUZZ_FUZZ_BOARD_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "platform/host_names.h"
#include "who_board_fixture.h"

namespace nodlog::fuzz {

// What a file operation does when its host path lies outside the board's own directory.
enum class Outside {
  // A fault: only the sysop's environment may name host paths, so a data file that leads
  // there has broken out of the drives. Aborts, so the fuzzer keeps the input.
  kAbort,
  // The host is not there: opens fail with failure 76, FileExists is false. For inputs
  // that are the sysop's environment, which may name any host directory.
  kMissing,
};

// The fake platform (virtual clock, no screen) over the real host files, kept inside
// `root`.
class FuzzPlatform : public testing::FakePlatform {
 public:
  FuzzPlatform(const std::filesystem::path& root, Outside outside);

  std::unique_ptr<FileChannel> Open(const std::string& path, FileMode mode,
                                    FileAccess access) override;
  bool CanOpenForReading(const std::string& path) override;
  void Remove(const std::string& path) override;

 private:
  // False when `path` maps to a host file outside the root (after aborting for kAbort).
  bool Inside(const std::string& path);

  std::string root_;
  Outside outside_;
  // The mapping of `environment` and `working_dir` as they were when it was made.
  std::optional<HostNames> map_;
  std::vector<std::string> map_environment_;
  std::string map_working_dir_;
};

// A fresh board for one input (see testing::WhoBoard: nodes C:\PCB\NODEn, the package in
// C:\KESTREL\, bulletins in C:\PCB\BLT\), with the callers' side of PCBoard ready: node n
// has USERS record n + 1 on line.
struct FuzzBoard {
  explicit FuzzBoard(int nodes = 3, int16_t max_lines = 200);

  // Runs nodlog in-process with `tail`; returns its exit status. A documented end is a
  // status; anything else escapes and ends the fuzzer, and so does a file reached outside
  // the board.
  int Run(const std::string& tail) const;

  void Write(std::string_view dos_path, std::string_view bytes) const;
  std::string Read(std::string_view dos_path) const;

  testing::WhoBoard who;
};

// A fresh FuzzBoard with `bytes` as its file `dos_path`, and each of `tails` run on it in turn.
void RunWithFile(std::string_view dos_path, std::string_view bytes,
                 std::initializer_list<const char*> tails);

// The input as text.
inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Aborts with `what` when `ok` is false: a property of the program that the input broke.
void Require(bool ok, const std::string& what);

}  // namespace nodlog::fuzz

#endif  // NODLOG_FUZZ_FUZZ_BOARD_H_
