#ifndef NODLOG_PLATFORM_PATH_MAP_H_
#define NODLOG_PLATFORM_PATH_MAP_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlog {

// Maps DOS paths onto the host's directories: the rule alone, without a file-system call
// and without memory of what the disk holds (HostNames, platform/host_names.h, looks the
// names up).
//
// - `\` and `/` both separate names.
// - Drive `X:` is the host directory of the environment string KESTREL_DRIVE_X=/dir; a drive
//   without one does not exist.
// - A rooted path without a drive (`\KESTREL.ERR`) is on the current drive: the mapped drive
//   whose directory holds the working directory (the deepest such mapping); when none holds
//   it, C: if mapped, else the first mapped drive in letter order, at its root. With no drive
//   mapped, such a path is failure::kPathNotFound (never the host's root).
// - `X:name` (drive, no root) is relative to the working directory when that lies on X,
//   else to the drive's root.
// - A relative path is relative to the working directory; a path that starts with `/` is a
//   host path.
// - `.` and `..` are taken as names go; `..` never climbs above a drive's root, nor above a
//   working directory that lies on no drive.
class PathMap {
 public:
  // The host path of a drive's directory without symbolic links, when it exists.
  using RealPathOf = std::function<std::optional<std::string>(const std::string&)>;

  // `environment` holds "NAME=value" strings; `working_dir` is a host directory, named
  // without symbolic links (getcwd). `real_path` tells whether a drive mapped through a
  // symbolic link holds the working directory; without it only the drives' paths as given
  // are compared.
  PathMap(const std::vector<std::string>& environment, std::string working_dir,
          const RealPathOf& real_path = nullptr);

  // Where the names of a DOS path start: `base`, the directory `..` stops at (`floor`) and
  // the names after the drive (`rest`, a view into the path). `base` and `floor` are views
  // into the map's own directories, valid as long as the map.
  struct Start {
    std::string_view base;
    std::string_view floor;
    std::string_view rest;
    // 0, or why there is no start: failure::kPathNotFound for a drive not mapped,
    // failure::kBadFileName for a path the host could not take even as written.
    int16_t failure = 0;
  };
  Start StartOf(std::string_view dos_path) const;
  // The host path of `dos_path` with every name as written, when it has no `..`.
  std::optional<std::string> AsWritten(std::string_view dos_path) const;

  // The host directory of a drive letter (either case), if mapped.
  std::optional<std::string> DriveRoot(char letter) const;
  // The drive `dos_path` is on when that drive is not mapped: the one it names (`C:\X`,
  // `c:x`), or C: for a rooted path without a drive (`\X`) when no drive is mapped at all.
  // None for a path on a mapped drive, a relative path and a host path.
  std::optional<char> UnmappedDrive(std::string_view dos_path) const;
  // The current drive letter ('A'-'Z'): the drive of rooted paths; none when no drive is
  // mapped.
  std::optional<char> CurrentDrive() const { return current_drive_; }
  // True when the working directory lies on the current drive.
  bool WorkingDirOnDrive() const { return working_dir_on_drive_; }
  const std::string& WorkingDir() const { return working_dir_; }

 private:
  std::array<std::optional<std::string>, 26> drives_;
  std::string working_dir_;
  std::optional<char> current_drive_;
  bool working_dir_on_drive_ = false;
};

// The names of a DOS path's rest, in order: separators of either kind between them, empty
// names and "." left out, ".." kept.
std::vector<std::string_view> PathNames(std::string_view rest);

// Where the last name of a DOS path starts: after its last separator, when one stands
// before a plain name (not ".", "..", nor empty); npos otherwise.
size_t LastNameStart(std::string_view dos_path);

// `dir` and `name` joined by one slash.
std::string JoinHostPath(const std::string& dir, std::string_view name);
// The same in place: `name` appended to the host path `path`, one slash between.
void AppendHostName(std::string& path, std::string_view name);

// True when `name` in the host directory `dir` makes a path the host can take.
bool FitsHost(std::string_view dir, std::string_view name);

// What every program of the package tells the sysop of a drive without a mapping:
// "drive C: is not mapped (set KESTREL_DRIVE_C to its host directory)".
std::string UnmappedDriveText(char letter);

// Removes `.`, `..` and repeated slashes from an absolute host path without looking at the
// disk; "/" stays "/", no other result ends in a slash.
std::string NormalizeHostPath(std::string_view path);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_PATH_MAP_H_
