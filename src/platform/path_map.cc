/*
 * Turns DOS path text into host path text by string work, apart from the real_path call in the
 * constructor. The constructor fixes the drive table, the working directory and the current drive,
 * which the const methods then only read. StartOf picks the directory a path starts from and the
 * floor for `..`; AsWritten takes that start and appends the names that PathNames splits off. The
 * views in a Start can point into the map and the caller's path, so both must outlive it.
 */
#include "platform/path_map.h"

#include <limits.h>

#include <utility>

#include "platform/ascii_case.h"
#include "platform/failure.h"

namespace nodlog {
namespace {

constexpr std::string_view kDrivePrefix = "KESTREL_DRIVE_";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// True when `path` is `root` or lies below it (both normalised).
bool IsWithin(std::string_view path, std::string_view root) {
  if (root == "/") {
    return true;
  }
  // The character after the prefix must be a slash, so /srv/bbs2 is not taken as lying below
  // /srv/bbs.
  return path == root || (path.size() > root.size() && path.substr(0, root.size()) == root &&
                          path[root.size()] == '/');
}

// Names a path usually has, reserved at once rather than grown one by one.
constexpr size_t kUsualDepth = 8;

}  // namespace

void AppendHostName(std::string& path, std::string_view name) {
  // A base of "/" already ends in a slash, so "/" and "LOG" give "/LOG", not "//LOG"; an empty
  // path gains a leading slash.
  if (path.empty() || path.back() != '/') {
    path.push_back('/');
  }
  path.append(name);
}

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path = dir;
  AppendHostName(path, name);
  return path;
}

bool FitsHost(std::string_view dir, std::string_view name) {
  // PATH_MAX counts the ending null byte, hence the strict comparison; the added 1 is the slash
  // between. With a PATH_MAX of 4096, a dir of 3839 bytes still takes a 255-byte name (4095 in
  // all), one of 3840 does not.
  return name.size() <= NAME_MAX && dir.size() + 1 + name.size() < PATH_MAX;
}

size_t LastNameStart(std::string_view dos_path) {
  const size_t sep = dos_path.find_last_of("\\/");
  if (sep == std::string_view::npos) {
    return sep;
  }
  const std::string_view name = dos_path.substr(sep + 1);
  return name.empty() || name == "." || name == ".." ? std::string_view::npos : sep + 1;
}

std::vector<std::string_view> PathNames(std::string_view rest) {
  std::vector<std::string_view> names;
  names.reserve(kUsualDepth);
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

std::string NormalizeHostPath(std::string_view path) {
  std::vector<std::string_view> parts;
  parts.reserve(kUsualDepth);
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
      // A `..` with nothing left to remove is ignored, so "/../a" gives "/a"; "/a/./b//../c" gives
      // "/a/c".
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

PathMap::PathMap(const std::vector<std::string>& environment, std::string working_dir,
                 const RealPathOf& real_path) {
  if (working_dir.empty() || working_dir[0] != '/') {
    working_dir.insert(0, "/");
  }
  working_dir_ = NormalizeHostPath(working_dir);
  for (const std::string& entry : environment) {
    std::string_view e = entry;
    // The 2 covers the drive letter and the "=", so both indexes used below are inside the entry.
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
    // A relative mapping is taken from the working directory, which is why working_dir_ is
    // normalised before this loop: with /srv as working directory, "bbs" becomes /srv/bbs.
    if (dir[0] != '/') {
      dir = JoinHostPath(working_dir_, dir);
    }
    slot = NormalizeHostPath(dir);
  }
  // The working directory comes from getcwd, which names it without symbolic links; a
  // drive may be mapped through one (/srv/bbs -> /mnt/disk2/bbs). Such a drive holds the
  // working directory too, which is then named below the drive's mapping, so that `..`
  // stops at the drive's root.
  size_t deepest = 0;
  // The renamed directory waits here until the loop ends, since later drives must still be
  // compared with the working directory as it was passed in.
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
    } else if (std::optional<std::string> real = real_path ? real_path(root) : std::nullopt;
               real && *real != root && IsWithin(working_dir_, *real)) {
      // The resolved path's length counts here, as that is the one working_dir_ was matched
      // against. With /srv/bbs leading to /mnt/disk2/bbs and a working directory of
      // /mnt/disk2/bbs/node1, depth is 15 and named is /srv/bbs/node1.
      depth = real->size() + 1;
      named = *real == "/" ? JoinHostPath(root, working_dir_.substr(1))
                           : root + working_dir_.substr(real->size());
    }
    // Strictly greater, so of two drives with equal depth the earlier letter stays current.
    if (depth > deepest) {
      deepest = depth;
      current_drive_ = static_cast<char>('A' + i);
      working_on_drive = std::move(named);
    }
  }
  if (current_drive_) {
    // When both the resolved path and the working directory are "/", the join above has an empty
    // name and leaves a trailing slash; normalising removes it.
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

PathMap::Start PathMap::StartOf(std::string_view dos_path) const {
  Start start;
  // A path the host could not take even as written is refused before any look-up.
  if (dos_path.empty() || dos_path.size() >= PATH_MAX ||
      dos_path.find('\0') != std::string_view::npos) {
    start.failure = failure::kBadFileName;
    return start;
  }
  // Roots are looked at in place: a path's start is built once for every open.
  const std::optional<std::string>* current_root = nullptr;
  if (current_drive_) {
    current_root = &drives_[static_cast<size_t>(*current_drive_ - 'A')];
  }
  start.floor = "/";
  start.rest = dos_path;
  char first = AsciiUpper(dos_path[0]);
  if (dos_path.size() >= 2 && dos_path[1] == ':' && first >= 'A' && first <= 'Z') {
    const std::optional<std::string>& root = drives_[static_cast<size_t>(first - 'A')];
    if (!root) {
      start.failure = failure::kPathNotFound;
      return start;
    }
    start.rest = dos_path.substr(2);
    start.floor = *root;
    // Both arms are const strings held by the map, so the conditional makes no temporary and base
    // stays a valid view. With C: current at /srv/bbs and the working directory /srv/bbs/node1,
    // "C:A" starts at /srv/bbs/node1 and "C:\A" at /srv/bbs.
    start.base = (start.rest.empty() || !IsSeparator(start.rest[0])) && working_dir_on_drive_ &&
                         current_drive_ == first
                     ? working_dir_
                     : *root;
  } else if (dos_path[0] == '/') {
    start.base = "/";
  } else if (dos_path[0] == '\\') {
    if (current_root == nullptr || !*current_root) {
      start.failure = failure::kPathNotFound;
      return start;
    }
    start.base = **current_root;
    start.floor = start.base;
  } else {
    // A working directory outside every drive is as far as `..` climbs.
    start.base = working_dir_;
    // The constructor sets working_dir_on_drive_ only after finding a current drive, so
    // current_root is not null when it is read here.
    start.floor = working_dir_on_drive_ ? **current_root : working_dir_;
  }
  return start;
}

std::optional<std::string> PathMap::AsWritten(std::string_view dos_path) const {
  Start start = StartOf(dos_path);
  if (start.failure != 0) {
    return std::nullopt;
  }
  std::string path(start.base);
  for (std::string_view name : PathNames(start.rest)) {
    if (name == "..") {
      // A `..` would have to be held at start.floor, which is not consulted here, so such a path
      // gets no answer.
      return std::nullopt;
    }
    AppendHostName(path, name);
  }
  return path;
}

}  // namespace nodlog
