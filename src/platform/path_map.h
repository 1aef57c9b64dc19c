#ifndef NODLOG_PLATFORM_PATH_MAP_H_
#define NODLOG_PLATFORM_PATH_MAP_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nodlog {

// The names of a host directory, in the order the host gives them.
using DirectoryListing = std::vector<std::string>;

// Reads `dir` into `listing`. Returns 0, with an empty listing when `dir` does not exist, or
// the errno value when it exists but cannot be read.
int ListDirectory(const std::string& dir, DirectoryListing& listing);
// The spelling in `listing` that equals `name` without regard to ASCII case.
std::optional<std::string> MatchInListing(const DirectoryListing& listing, std::string_view name);

// Maps DOS paths onto the host's directories.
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
// - Every name is matched without regard to ASCII case against what exists, as FindName
//   does (as written, all upper, all lower, else the first variant in byte order); a name that does
//   not exist is kept as written, and so is everything after it until a `..` climbs out of it.
//
// A map remembers, for the run, the host path of each DOS path that named something, the host
// directory of each DOS directory it found (so that a second file there is looked for by its
// own name alone), and the listing of each directory it had to read for a case-blind match;
// a name missing from a remembered listing is looked for in a fresh one, and a name missing
// from a remembered directory in a look-up from the drive's root. The user of the map calls Forget
// when what is remembered may be out of date: an open that missed, a delete, or an open that
// created a name.
class PathMap {
 public:
  // `environment` holds "NAME=value" strings; `working_dir` is a host directory.
  PathMap(const std::vector<std::string>& environment, std::string working_dir);

  struct Resolution {
    std::string host_path;  // set when failure is 0
    // 0, or why there is none: failure::kPathNotFound for a drive not mapped,
    // failure::kBadFileName for a name that is not usable, and for a directory on the way
    // that cannot be read, its error's number (FailureFromErrno).
    int16_t failure = 0;
    bool found = false;  // every name was there (as remembered, or looked up now)
  };
  // `absent_as_written`: the caller has just found nothing at AsWrittenIfUnknown's path (an
  // open that failed with ENOENT), so that path is not looked at again.
  Resolution Resolve(std::string_view dos_path, bool absent_as_written = false) const;
  // The host path of `dos_path` with every name as written, when the map remembers nothing
  // of it and it has no `..`: what Resolve looks for first, not looked at here. A user that
  // finds a file there by opening it tells the map with Remember, sparing the look-up.
  std::optional<std::string> AsWrittenIfUnknown(std::string_view dos_path) const;
  void Remember(std::string_view dos_path, std::string host_path) const;
  // Drops the remembered host path of `dos_path` and every remembered listing, so that the
  // next Resolve looks at the disk again.
  void Forget(std::string_view dos_path) const;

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
  Resolution ResolveAfresh(std::string_view dos_path, bool absent_as_written) const;
  // Where the names of `dos_path` start: `base`, the directory `..` stops at (`floor`) and
  // the names after the drive (`rest`); a failure number when there is no such start.
  int16_t Start(std::string_view dos_path, std::string& base, std::string& floor,
                std::string_view& rest) const;
  // The remembered host directory of the directory part of `dos_path` and the name after
  // it, when the map has found that directory in this run.
  struct InKnownDirectory {
    const std::string* host_dir;
    std::string_view name;
  };
  std::optional<InKnownDirectory> KnownDirectory(std::string_view dos_path) const;
  // FindName through the remembered listing of `dir`; `error` as FindName's. Without
  // `try_as_written` the name as written is known to be absent and is not looked for.
  std::optional<std::string> LookUp(const std::string& dir, std::string_view name, int& error,
                                    bool try_as_written) const;

  // What is remembered is no part of the map's meaning, hence mutable.
  mutable std::unordered_map<std::string, std::string> resolved_;       // DOS path -> host path
  mutable std::unordered_map<std::string, DirectoryListing> listings_;  // host dir -> names
  // The directory part of a DOS path (as written, up to its last separator) -> host dir.
  mutable std::unordered_map<std::string, std::string> directories_;
  std::array<std::optional<std::string>, 26> drives_;
  std::string working_dir_;
  std::optional<char> current_drive_;
  bool working_dir_on_drive_ = false;
};

// The name in host directory `dir` that stands for `name`: itself when it exists, else its
// all-upper spelling, else its all-lower spelling, else the first (in byte order) that
// equals it without regard to ASCII case; nothing when there is none. PathMap resolves every
// name by the same rule, through its remembered listings (path_map.cc:
// SpellingWithoutListing, then MatchInListing). When `dir` exists but cannot be read
// (EACCES, EMFILE, EIO, ...), nothing is found and `*error`, if given, is set to the errno
// value.
std::optional<std::string> FindName(const std::string& dir, std::string_view name,
                                    int* error = nullptr);

// What every program of the package tells the sysop of a drive without a mapping:
// "drive C: is not mapped (set KESTREL_DRIVE_C to its host directory)".
std::string UnmappedDriveText(char letter);

// Removes `.`, `..` and repeated slashes from an absolute host path without looking at the
// disk; "/" stays "/", no other result ends in a slash.
std::string NormalizeHostPath(std::string_view path);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_PATH_MAP_H_
