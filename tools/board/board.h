#ifndef NODLOG_TOOLS_BOARD_BOARD_H_
#define NODLOG_TOOLS_BOARD_BOARD_H_

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "records/options_record.h"

namespace nodlog::board {

// A board laid out in a host directory that stands for drive C: (KESTREL_DRIVE_C). DOS
// paths given here are on drive C ("C:\KESTREL\Kestrel.opt" or "\KESTREL\Kestrel.opt");
// directories are created as needed. Used by the tests and the sample board alike.
class Board {
 public:
  explicit Board(std::filesystem::path drive_c);

  const std::filesystem::path& DriveC() const { return drive_c_; }
  // The host path of a DOS path on drive C.
  std::filesystem::path Host(std::string_view dos_path) const;

  void WriteFile(std::string_view dos_path, std::string_view bytes) const;
  std::string ReadFile(std::string_view dos_path) const;
  bool Exists(std::string_view dos_path) const;

  // Package files in the home directory `home` (DOS, with its trailing backslash).
  void WriteOptions(std::string_view home, const OptionsRecord& options) const;
  // One 87-byte record per node, in order, holding its PCBoard directory.
  void WriteNodeConfig(std::string_view home, const std::vector<std::string>& pcboard_dirs) const;
  void WriteMessages(std::string_view home, const std::map<int, std::string>& messages) const;
  // The program file the PATH search looks for beside Kestrel.dat (its contents are never
  // read, so a marker serves).
  void WriteProgramMarker(std::string_view home) const;
  // A complete package: Kestrel.opt, Kestrel.cfg with one record per PCBoard directory,
  // the default Kestrel.dat and the program marker.
  void WritePackage(std::string_view home, const OptionsRecord& options,
                    const std::vector<std::string>& pcboard_dirs) const;

  // The environment strings that run the program on this board: the drive mapping of C:
  // and, unless `kestrel` is empty, KESTREL=`kestrel`.
  std::vector<std::string> Environment(std::string_view kestrel) const;

 private:
  std::filesystem::path drive_c_;
};

// Options as a sysop would set them: version "v1.0 ", sound on, beep 440 Hz, the given
// bulletin directory and line limit.
OptionsRecord StandardOptions(std::string_view bulletin_dir, int16_t max_lines = 200);

}  // namespace nodlog::board

#endif  // NODLOG_TOOLS_BOARD_BOARD_H_
