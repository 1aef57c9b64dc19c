#include "platform/path_map.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/ascii_case.h"
#include "platform/failure.h"
#include "platform/host_errors.h"

namespace nodlog {
namespace {

constexpr std::string_view kDrivePrefix = "KESTREL_DRIVE_";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') {
    path.push_back('/');
  }
  path.append(name);
  return path;
}

// True when `path` is `root` or lies below it (both normalised).
bool IsWithin(std::string_view path, std::string_view root) {
  if (root == "/") {
    return true;
  }
  return path == root || (path.size() > root.size() && path.substr(0, root.size()) == root &&
                          path[root.size()] == '/');
}

// `name` respelt by `respell` (AsciiUpper or AsciiLower), when that spelling is in `dir`
// and differs from `name`.
std::optional<std::string> RespeltIn(const std::string& dir, std::string_view name,
                                     char (*respell)(char)) {
  std::string respelt(name);
  for (char& c : respelt) {
    c = respell(c);
  }
  struct stat st;
  if (respelt == name || lstat(Join(dir, respelt).c_str(), &st) != 0) {
    return std::nullopt;
  }
  return respelt;
}

// The spelling of `name` in `dir` that look-ups find without listing it: the name as
// written (looked for only when `try_as_written`), else its all-upper spelling (a board
// copied from DOS), else its all-lower one. Either way a directory of thousands of names
// costs what one of three does.
std::optional<std::string> SpellingWithoutListing(const std::string& dir, std::string_view name,
                                                  bool try_as_written) {
  struct stat st;
  if (try_as_written && lstat(Join(dir, name).c_str(), &st) == 0) {
    return std::string(name);
  }
  if (std::optional<std::string> upper = RespeltIn(dir, name, AsciiUpper)) {
    return upper;
  }
  return RespeltIn(dir, name, AsciiLower);
}

}  // namespace

int ListDirectory(const std::string& dir, DirectoryListing& listing) {
  listing.clear();
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) {
    // A directory that is not there holds no name; one that is there but cannot be read
    // may well hold any.
    return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  }
  for (;;) {
    errno = 0;
    dirent* e = readdir(d.get());
    if (e == nullptr) {
      if (errno != 0) {
        listing.clear();
        return errno;
      }
      return 0;
    }
    listing.emplace_back(e->d_name);
  }
}

std::optional<std::string> MatchInListing(const DirectoryListing& listing, std::string_view name) {
  // A run asks a listing for a few names only: a scan costs less than indexing every name.
  const std::string* best = nullptr;
  for (const std::string& candidate : listing) {
    if (EqualsIgnoringAsciiCase(candidate, name) && (best == nullptr || candidate < *best)) {
      best = &candidate;
    }
  }
  if (best == nullptr) {
    return std::nullopt;
  }
  return *best;
}

std::optional<std::string> FindName(const std::string& dir, std::string_view name, int* error) {
  if (std::optional<std::string> spelling = SpellingWithoutListing(dir, name, true)) {
    return spelling;
  }
  DirectoryListing listing;
  if (int err = ListDirectory(dir, listing); err != 0) {
    if (error != nullptr) {
      *error = err;
    }
    return std::nullopt;
  }
  return MatchInListing(listing, name);
}

namespace {

// The names of a DOS path's rest, in order: separators of either kind between them, empty
// names and "." left out, ".." kept.
std::vector<std::string_view> PathNames(std::string_view rest) {
  std::vector<std::string_view> names;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) {
      ++i;
    }
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) {
      ++j;
    }
    std::string_view name = rest.substr(i, j - i);
    i = j;
    if (!name.empty() && name != ".") {
      names.push_back(name);
    }
  }
  return names;
}

// `base` joined with `names` as written, when that path exists; nothing when it does not
// or when a name climbs with "..".
std::optional<std::string> ExactPath(const std::string& base,
                                     const std::vector<std::string_view>& names) {
  std::string path = base;
  for (std::string_view name : names) {
    if (name == "..") {
      return std::nullopt;
    }
    path = Join(path, name);
  }
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  return path;
}

// The host path of `path` without symbolic links, when it exists.
std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), free);
  if (!real) {
    return std::nullopt;
  }
  return std::string(real.get());
}

}  // namespace

std::string NormalizeHostPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') {
      ++i;
    }
    size_t j = i;
    while (j < path.size() && path[j] != '/') {
      ++j;
    }
    std::string_view name = path.substr(i, j - i);
    i = j;
    if (name.empty() || name == ".") {
      continue;
    }
    if (name == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
      continue;
    }
    parts.push_back(name);
  }
  std::string out;
  for (std::string_view p : parts) {
    out.push_back('/');
    out.append(p);
  }
  return out.empty() ? "/" : out;
}

PathMap::PathMap(const std::vector<std::string>& environment, std::string working_dir) {
  if (working_dir.empty() || working_dir[0] != '/') {
    working_dir.insert(0, "/");
  }
  working_dir_ = NormalizeHostPath(working_dir);
  for (const std::string& entry : environment) {
    std::string_view e = entry;
    if (e.size() < kDrivePrefix.size() + 2 || e.substr(0, kDrivePrefix.size()) != kDrivePrefix) {
      continue;
    }
    char letter = e[kDrivePrefix.size()];
    if (letter < 'A' || letter > 'Z' || e[kDrivePrefix.size() + 1] != '=') {
      continue;
    }
    std::string_view value = e.substr(kDrivePrefix.size() + 2);
    auto& slot = drives_[static_cast<size_t>(letter - 'A')];
    if (slot || value.empty()) {
      continue;  // the first string of a name counts, as getenv
    }
    std::string dir(value);
    if (dir[0] != '/') {
      dir = Join(working_dir_, dir);
    }
    slot = NormalizeHostPath(dir);
  }
  // The working directory comes from getcwd, which names it without symbolic links; a
  // drive may be mapped through one (/srv/bbs -> /mnt/disk2/bbs). Such a drive holds the
  // working directory too, which is then named below the drive's mapping, so that `..`
  // stops at the drive's root.
  size_t deepest = 0;
  std::string working_on_drive;
  for (size_t i = 0; i < drives_.size(); ++i) {
    if (!drives_[i]) {
      continue;
    }
    const std::string& root = *drives_[i];
    size_t depth = 0;
    std::string named;
    if (IsWithin(working_dir_, root)) {
      depth = root.size() + 1;  // "/" still beats no drive
      named = working_dir_;
    } else if (std::optional<std::string> real = RealPath(root);
               real && *real != root && IsWithin(working_dir_, *real)) {
      depth = real->size() + 1;
      named = *real == "/" ? Join(root, working_dir_.substr(1))
                           : root + working_dir_.substr(real->size());
    }
    if (depth > deepest) {
      deepest = depth;
      current_drive_ = static_cast<char>('A' + i);
      working_on_drive = std::move(named);
    }
  }
  if (current_drive_) {
    working_dir_ = NormalizeHostPath(working_on_drive);
    working_dir_on_drive_ = true;
    return;
  }
  // Outside every drive, rooted paths still stay on a drive, never on the host's root.
  const size_t first = drives_[2] ? 2 : 0;
  for (size_t i = first; i < drives_.size(); ++i) {
    if (drives_[i]) {
      current_drive_ = static_cast<char>('A' + i);
      break;
    }
  }
}

std::optional<std::string> PathMap::DriveRoot(char letter) const {
  letter = AsciiUpper(letter);
  if (letter < 'A' || letter > 'Z') {
    return std::nullopt;
  }
  return drives_[static_cast<size_t>(letter - 'A')];
}

std::optional<char> PathMap::UnmappedDrive(std::string_view dos_path) const {
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    const char letter = AsciiUpper(dos_path[0]);
    if (letter >= 'A' && letter <= 'Z' && !drives_[static_cast<size_t>(letter - 'A')]) {
      return letter;
    }
    return std::nullopt;
  }
  if (!dos_path.empty() && dos_path[0] == '\\' && !current_drive_) return 'C';
  return std::nullopt;
}

std::string UnmappedDriveText(char letter) {
  const std::string drive(1, AsciiUpper(letter));
  return "drive " + drive + ": is not mapped (set " + std::string(kDrivePrefix) + drive +
         " to its host directory)";
}

std::optional<std::string> PathMap::LookUp(const std::string& dir, std::string_view name,
                                           int& error, bool try_as_written) const {
  if (std::optional<std::string> spelling = SpellingWithoutListing(dir, name, try_as_written)) {
    return spelling;
  }
  // A name in a remembered listing is taken from it (an open finds out if it has gone
  // since); a name not in it is looked for in a fresh one, so that what another process
  // made meanwhile is found.
  auto listed = listings_.find(dir);
  if (listed != listings_.end()) {
    if (std::optional<std::string> match = MatchInListing(listed->second, name)) {
      return match;
    }
  }
  DirectoryListing listing;
  if (int err = ListDirectory(dir, listing); err != 0) {
    listings_.erase(dir);
    error = err;
    return std::nullopt;
  }
  std::optional<std::string> match = MatchInListing(listing, name);
  listings_[dir] = std::move(listing);
  return match;
}

void PathMap::Forget(std::string_view dos_path) const {
  resolved_.erase(std::string(dos_path));
  // Not only the file's own directory: one on its way may have been renamed. Listings are
  // few, and each is read again only when a name not remembered is looked for.
  listings_.clear();
  directories_.clear();
}

namespace {

// True when `name` in the host directory `dir` makes a path the host can take.
bool FitsHost(std::string_view dir, std::string_view name) {
  return name.size() <= NAME_MAX && dir.size() + 1 + name.size() < PATH_MAX;
}

// Where the last name of a DOS path starts: after its last separator, when one stands
// before a plain name (not ".", "..", nor empty); npos otherwise.
size_t LastNameStart(std::string_view dos_path) {
  const size_t sep = dos_path.find_last_of("\\/");
  if (sep == std::string_view::npos) {
    return sep;
  }
  const std::string_view name = dos_path.substr(sep + 1);
  return name.empty() || name == "." || name == ".." ? std::string_view::npos : sep + 1;
}

}  // namespace

std::optional<PathMap::InKnownDirectory> PathMap::KnownDirectory(std::string_view dos_path) const {
  const size_t start = LastNameStart(dos_path);
  if (start == std::string_view::npos || directories_.empty()) {
    return std::nullopt;
  }
  auto known = directories_.find(std::string(dos_path.substr(0, start - 1)));
  if (known == directories_.end()) {
    return std::nullopt;
  }
  return InKnownDirectory{&known->second, dos_path.substr(start)};
}

PathMap::Resolution PathMap::Resolve(std::string_view dos_path, bool absent_as_written) const {
  if (auto known = resolved_.find(std::string(dos_path)); known != resolved_.end()) {
    return Resolution{known->second, 0, true};
  }
  Resolution r = ResolveAfresh(dos_path, absent_as_written);
  if (r.failure == 0 && r.found) {
    resolved_.emplace(std::string(dos_path), r.host_path);
  }
  return r;
}

int16_t PathMap::Start(std::string_view dos_path, std::string& base, std::string& floor,
                       std::string_view& rest) const {
  // A path the host could not take even as written is refused before any look-up.
  if (dos_path.empty() || dos_path.size() >= PATH_MAX ||
      dos_path.find('\0') != std::string_view::npos) {
    return failure::kBadFileName;
  }
  // Roots are looked at in place: a path's start is built once for every open.
  const std::optional<std::string>* current_root = nullptr;
  if (current_drive_) {
    current_root = &drives_[static_cast<size_t>(*current_drive_ - 'A')];
  }
  floor = "/";
  rest = dos_path;
  char first = AsciiUpper(dos_path[0]);
  if (dos_path.size() >= 2 && dos_path[1] == ':' && first >= 'A' && first <= 'Z') {
    const std::optional<std::string>& root = drives_[static_cast<size_t>(first - 'A')];
    if (!root) {
      return failure::kPathNotFound;
    }
    rest = dos_path.substr(2);
    floor = *root;
    base =
        (rest.empty() || !IsSeparator(rest[0])) && working_dir_on_drive_ && current_drive_ == first
            ? working_dir_
            : *root;
  } else if (dos_path[0] == '/') {
    base = "/";
  } else if (dos_path[0] == '\\') {
    if (current_root == nullptr || !*current_root) {
      return failure::kPathNotFound;
    }
    base = **current_root;
    floor = base;
  } else {
    // A working directory outside every drive is as far as `..` climbs.
    base = working_dir_;
    floor = working_dir_on_drive_ ? **current_root : working_dir_;
  }
  return 0;
}

std::optional<std::string> PathMap::AsWrittenIfUnknown(std::string_view dos_path) const {
  if (resolved_.count(std::string(dos_path)) != 0) {
    return std::nullopt;
  }
  if (std::optional<InKnownDirectory> in = KnownDirectory(dos_path)) {
    if (!FitsHost(*in->host_dir, in->name)) {
      return std::nullopt;
    }
    return Join(*in->host_dir, in->name);
  }
  std::string path;
  std::string floor;
  std::string_view rest;
  if (Start(dos_path, path, floor, rest) != 0) {
    return std::nullopt;
  }
  for (std::string_view name : PathNames(rest)) {
    if (name == "..") {
      return std::nullopt;
    }
    if (path.back() != '/') {
      path.push_back('/');
    }
    path.append(name);
  }
  return path;
}

void PathMap::Remember(std::string_view dos_path, std::string host_path) const {
  resolved_[std::string(dos_path)] = std::move(host_path);
}

PathMap::Resolution PathMap::ResolveAfresh(std::string_view dos_path,
                                           bool absent_as_written) const {
  Resolution r;
  std::string base;
  std::string floor;
  std::string_view rest;
  if (int16_t failure = Start(dos_path, base, floor, rest); failure != 0) {
    r.failure = failure;
    return r;
  }

  // A directory found earlier in the run is taken as found while it is still there; a
  // directory gone (renamed meanwhile) makes the whole path be looked up again.
  if (std::optional<InKnownDirectory> in = KnownDirectory(dos_path);
      in && FitsHost(*in->host_dir, in->name)) {
    int error = 0;
    // Told absent as written: AsWrittenIfUnknown named the name in this directory.
    std::optional<std::string> found = LookUp(*in->host_dir, in->name, error, !absent_as_written);
    struct stat st;
    if (found || (error == 0 && lstat(in->host_dir->c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
      // Found there, or missing from a directory that is still there.
      r.host_path = Join(*in->host_dir, found ? *found : std::string(in->name));
      r.found = found.has_value();
      return r;
    }
    directories_.clear();
    absent_as_written = false;  // what was missed is not the path as written
  }
  const size_t last_start = LastNameStart(dos_path);
  const std::string directory_part(
      dos_path.substr(0, last_start == std::string_view::npos ? 0 : last_start - 1));
  // The host directory of the path's directory part, found while resolving it.
  auto remember_directory = [&](const std::string& host_dir) {
    if (last_start != std::string_view::npos) {
      directories_[directory_part] = host_dir;
    }
  };

  // When every name exists as written, each one is its own exact match: one look-up
  // answers for the whole path. Else, when the directories do, only the last name is looked
  // up (a board whose file names alone were respelt). Otherwise the names are matched one
  // by one.
  std::vector<std::string_view> names = PathNames(rest);
  if (!absent_as_written) {
    if (std::optional<std::string> exact = ExactPath(base, names)) {
      r.host_path = std::move(*exact);
      r.found = true;
      return r;
    }
  }
  if (names.size() >= 2 && names.back() != "..") {
    const std::string_view last = names.back();
    names.pop_back();
    std::optional<std::string> dir = ExactPath(base, names);
    names.push_back(last);
    if (dir && FitsHost(*dir, last)) {
      int error = 0;
      std::optional<std::string> found = LookUp(*dir, last, error, false);
      if (error != 0) {
        r.failure = FailureFromErrno(error, *dir);
        return r;
      }
      remember_directory(*dir);
      r.host_path = Join(*dir, found ? *found : std::string(last));
      r.found = found.has_value();
      return r;
    }
  }

  std::string path = base;
  bool missing = false;
  bool as_written = true;  // every name so far is its own match, no ".." among them
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (name == "..") {
      as_written = false;
      if (path != floor) {
        path.erase(path.rfind('/'));
        if (path.empty()) {
          path = "/";
        }
      }
      missing = false;  // climbing back may reach what exists again
      continue;
    }
    if (!FitsHost(path, name)) {
      r.failure = failure::kBadFileName;
      return r;
    }
    if (i + 1 == names.size() && !missing) {
      remember_directory(path);
    }
    std::optional<std::string> found;
    if (!missing) {
      int error = 0;
      // The whole path as written was just looked for: its last name is not there so.
      const bool known_absent = as_written && i + 1 == names.size();
      found = LookUp(path, name, error, !known_absent);
      as_written = as_written && found && *found == name;
      if (error != 0) {
        // The name may be there in another spelling: taking it as missing would create a
        // second file beside it.
        r.failure = FailureFromErrno(error, path);
        return r;
      }
    }
    if (!found) {
      missing = true;
    }
    path = Join(path, found ? *found : std::string(name));
  }
  r.host_path = path;
  r.found = !missing;
  return r;
}

}  // namespace nodlog
