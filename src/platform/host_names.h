#ifndef NODLOG_PLATFORM_HOST_NAMES_H_
#define NODLOG_PLATFORM_HOST_NAMES_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/path_map.h"
#include "platform/regular_file.h"
#include "platform/sharing_rule.h"

namespace nodlog {

// The names of a host directory, in the order the host gives them.
using DirectoryListing = std::vector<std::string>;

// Reads `dir` into `listing`. Returns 0, with an empty listing when `dir` does not exist, or
// the errno value when it exists but cannot be read.
int ListDirectory(const std::string& dir, DirectoryListing& listing);
// The spelling in `listing` that equals `name` without regard to ASCII case.
std::optional<std::string> MatchInListing(const DirectoryListing& listing, std::string_view name);

// The name in host directory `dir` that stands for `name`: itself when it exists, else its
// all-upper spelling, else its all-lower spelling, else the first (in byte order) that
// equals it without regard to ASCII case; nothing when there is none. HostNames resolves
// every name by the same rule, through its remembered listings. When `dir` exists but cannot
// be read (EACCES, EMFILE, EIO, ...), nothing is found and `*error`, if given, is set to the
// errno value.
std::optional<std::string> FindName(const std::string& dir, std::string_view name,
                                    int* error = nullptr);

// The host names of DOS paths, for one run: the PathMap's rule, every name matched without
// regard to ASCII case against what exists (as FindName does); a name that does not exist is
// kept as written, and so is everything after it until a `..` climbs out of it.
//
// It is the one owner of what the run remembers of the disk's names, and keeps it true
// itself: the host path of each DOS path that named something, the host directory of each
// DOS directory it found (so that a second file there is looked for by its own name alone),
// and the listing of each directory it had to read for a case-blind match. A name missing
// from a remembered listing is looked for in a fresh one, and a name missing from a
// remembered directory in a look-up from the drive's root; an open that misses a remembered
// name, a created name and a delete make it look at the disk again.
class HostNames {
 public:
  // `environment` holds "NAME=value" strings; `working_dir` is a host directory.
  HostNames(const std::vector<std::string>& environment, std::string working_dir);
  HostNames(const HostNames&) = delete;
  HostNames& operator=(const HostNames&) = delete;

  const PathMap& Map() const { return map_; }

  struct Resolution {
    std::string host_path;  // set when failure is 0
    // 0, or why there is none: failure::kPathNotFound for a drive not mapped,
    // failure::kBadFileName for a name that is not usable, and for a directory on the way
    // that cannot be read, its error's number (FailureFromErrno).
    int16_t failure = 0;
    bool found = false;  // every name was there (as remembered, or looked up now)
  };
  Resolution Resolve(std::string_view dos_path) { return Resolve(dos_path, false); }

  // Opens the host file of `dos_path` (open(2) `flags`, never waiting, a regular file only),
  // setting `host` to its host path. A path new to the run is first opened as written (the
  // open is the test for the exact match), a remembered name that has gone is looked up
  // again, and a created name makes its directory be read afresh. Throws Failure when the
  // path has no host path.
  RegularOpen Open(const std::string& dos_path, std::string& host, int flags);
  // Drops what is remembered of `dos_path` and of every directory: it is being deleted.
  void Forget(std::string_view dos_path);

 private:
  // `absent_as_written`: the caller has just found nothing at the path as written (an open
  // that failed with ENOENT), so that path is not looked at again.
  Resolution Resolve(std::string_view dos_path, bool absent_as_written);
  Resolution ResolveAfresh(std::string_view dos_path, bool absent_as_written);

  // The look-up strategies, in the order ResolveAfresh tries them. Each answers, or gives
  // nothing for the next one to try.
  //
  // The directory part of the path was found earlier in the run: only the last name is
  // looked for there, while the directory is still there (else it is forgotten).
  // Gives up, with `absent_as_written` cleared, on a remembered directory that has gone.
  std::optional<Resolution> InRememberedDirectory(std::string_view dos_path,
                                                  bool& absent_as_written);
  // Every name exists as written: one look-up answers for the whole path.
  std::optional<Resolution> EveryNameAsWritten(std::string_view base,
                                               const std::vector<std::string_view>& names);
  // The directories exist as written: only the last name is looked up (a board whose file
  // names alone were respelt).
  std::optional<Resolution> OnlyLastNameRespelt(std::string_view base,
                                                std::vector<std::string_view>& names,
                                                std::optional<std::string_view> directory_part);
  // The names matched one by one, `..` climbing no higher than `floor`.
  Resolution NameByName(const PathMap::Start& start, const std::vector<std::string_view>& names,
                        std::optional<std::string_view> directory_part);

  // The resolution of `dos_path`; throws Failure when it has no host path.
  Resolution Resolved(const std::string& dos_path, bool absent_as_written);
  // The host path of `dos_path` with every name as written (in its remembered directory,
  // when there is one), when no host path of it is remembered: what Open tries first.
  std::optional<std::string> AsWrittenIfUnknown(std::string_view dos_path) const;
  // The remembered host directory of the directory part of `dos_path` and the name after
  // it, when the run has found that directory.
  struct InDirectory {
    const std::string* host_dir;
    std::string_view name;
  };
  std::optional<InDirectory> RememberedDirectoryOf(std::string_view dos_path) const;

  // FindName through the remembered listing of `dir`; `error` as FindName's. Without
  // `try_as_written` the name as written is known to be absent and is not looked for.
  std::optional<std::string> LookUp(const std::string& dir, std::string_view name, int& error,
                                    bool try_as_written);
  // Nothing is remembered for a path without a directory part.
  void RememberDirectory(std::optional<std::string_view> directory_part,
                         const std::string& host_dir);
  // Drops every remembered listing and directory: one on the way may have been renamed.
  void ForgetDirectories();

  // Keys looked up by a view of a path, without a copy made only to look.
  struct PathHash {
    using is_transparent = void;
    size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
  };
  template <typename Value>
  using PathTable = std::unordered_map<std::string, Value, PathHash, std::equal_to<>>;

  PathMap map_;
  PathTable<std::string> resolved_;       // DOS path -> host path
  PathTable<DirectoryListing> listings_;  // host dir -> names
  // The directory part of a DOS path (as written, up to its last separator) -> host dir.
  PathTable<std::string> directories_;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_HOST_NAMES_H_
