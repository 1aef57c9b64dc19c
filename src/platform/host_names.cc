#include "platform/host_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/failure.h"
#include "platform/host_calls.h"
#include "platform/host_errors.h"

namespace nodlog {
namespace {

bool Exists(const std::string& host_path) {
  struct stat st;
  return HostCall<&HostCalls::lstat>(host_path.c_str(), &st) == 0;
}

// `name` respelt by `respell` (AsciiUpper or AsciiLower), when that spelling is in `dir`
// and differs from `name`.
std::optional<std::string> RespeltIn(const std::string& dir, std::string_view name,
                                     char (*respell)(char)) {
  std::string respelt(name);
  for (char& c : respelt) {
    c = respell(c);
  }
  if (respelt == name || !Exists(JoinHostPath(dir, respelt))) {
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
  if (try_as_written && Exists(JoinHostPath(dir, name))) {
    return std::string(name);
  }
  if (std::optional<std::string> upper = RespeltIn(dir, name, AsciiUpper)) {
    return upper;
  }
  return RespeltIn(dir, name, AsciiLower);
}

// `base` joined with `names` as written, when that path exists; nothing when it does not
// or when a name climbs with "..".
std::optional<std::string> ExactPath(std::string_view base,
                                     const std::vector<std::string_view>& names) {
  std::string path(base);
  for (std::string_view name : names) {
    if (name == "..") {
      return std::nullopt;
    }
    AppendHostName(path, name);
  }
  if (!Exists(path)) {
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

// Opens a name that was not there: a create is exclusive, so that of several processes (on
// several machines) opening it at once exactly one is told it made the file; the others open
// what it made.
RegularOpen OpenCreating(const std::string& host_path, int flags) {
  if ((flags & O_CREAT) == 0) {
    return OpenRegularFile(host_path, flags);
  }
  RegularOpen opened = OpenRegularFile(host_path, flags | O_EXCL);
  if (opened.err == EEXIST) {
    return OpenRegularFile(host_path, flags & ~O_CREAT);
  }
  opened.created = opened.fd >= 0;
  return opened;
}

}  // namespace

int ListDirectory(const std::string& dir, DirectoryListing& listing) {
  listing.clear();
  // As opendir opens it: never waiting on what is there in place of a directory.
  const int fd = HostCall<&HostCalls::open>(
      dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, mode_t{0});
  if (fd < 0) {
    // A directory that is not there holds no name; one that is there but cannot be read
    // may well hold any.
    return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  }
  // getdents64 fills the buffer with records: an 8-byte inode, an 8-byte offset, a 2-byte
  // record length, a type byte, then the name and its NUL.
  constexpr size_t kNameAt = offsetof(struct dirent64, d_name);
  constexpr size_t kLengthAt = offsetof(struct dirent64, d_reclen);
  alignas(struct dirent64) std::array<char, 8192> buffer;
  int err = 0;
  for (;;) {
    const ssize_t got = HostCall<&HostCalls::getdents>(fd, buffer.data(), buffer.size());
    if (got <= 0) {
      err = got < 0 ? errno : 0;
      break;
    }
    for (size_t at = 0; at < static_cast<size_t>(got);) {
      unsigned short length = 0;
      std::memcpy(&length, buffer.data() + at + kLengthAt, sizeof length);
      listing.emplace_back(buffer.data() + at + kNameAt);
      at += length;
    }
  }
  HostCallTable().close(fd);
  if (err != 0) {
    listing.clear();
  }
  return err;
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

HostNames::HostNames(const std::vector<std::string>& environment, std::string working_dir)
    : map_(environment, std::move(working_dir), RealPath) {}

std::optional<std::string> HostNames::LookUp(const std::string& dir, std::string_view name,
                                             int& error, bool try_as_written) {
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

void HostNames::ForgetDirectories() {
  // Not only the file's own directory: one on its way may have been renamed. Listings are
  // few, and each is read again only when a name not remembered is looked for.
  listings_.clear();
  directories_.clear();
}

void HostNames::Forget(std::string_view dos_path) {
  resolved_.erase(std::string(dos_path));
  ForgetDirectories();
}

void HostNames::RememberDirectory(std::optional<std::string_view> directory_part,
                                  const std::string& host_dir) {
  if (directory_part) {
    directories_[std::string(*directory_part)] = host_dir;
  }
}

std::optional<HostNames::InDirectory> HostNames::RememberedDirectoryOf(
    std::string_view dos_path) const {
  const size_t start = LastNameStart(dos_path);
  if (start == std::string_view::npos || directories_.empty()) {
    return std::nullopt;
  }
  auto known = directories_.find(dos_path.substr(0, start - 1));
  if (known == directories_.end()) {
    return std::nullopt;
  }
  return InDirectory{&known->second, dos_path.substr(start)};
}

HostNames::Resolution HostNames::Resolve(std::string_view dos_path, bool absent_as_written) {
  if (auto known = resolved_.find(dos_path); known != resolved_.end()) {
    return Resolution{known->second, 0, true};
  }
  Resolution r = ResolveAfresh(dos_path, absent_as_written);
  if (r.failure == 0 && r.found) {
    resolved_.emplace(std::string(dos_path), r.host_path);
  }
  return r;
}

std::optional<HostNames::Resolution> HostNames::InRememberedDirectory(std::string_view dos_path,
                                                                      bool& absent_as_written) {
  const std::optional<InDirectory> in = RememberedDirectoryOf(dos_path);
  if (!in || !FitsHost(*in->host_dir, in->name)) {
    return std::nullopt;
  }
  int error = 0;
  // Told absent as written: the open as written named the name in this directory.
  std::optional<std::string> found = LookUp(*in->host_dir, in->name, error, !absent_as_written);
  struct stat st;
  if (found || (error == 0 && HostCall<&HostCalls::lstat>(in->host_dir->c_str(), &st) == 0 &&
                S_ISDIR(st.st_mode))) {
    // Found there, or missing from a directory that is still there.
    Resolution r;
    r.host_path = JoinHostPath(*in->host_dir, found ? *found : std::string(in->name));
    r.found = found.has_value();
    return r;
  }
  directories_.clear();
  absent_as_written = false;  // what was missed is not the path as written
  return std::nullopt;
}

std::optional<HostNames::Resolution> HostNames::EveryNameAsWritten(
    std::string_view base, const std::vector<std::string_view>& names) {
  std::optional<std::string> exact = ExactPath(base, names);
  if (!exact) {
    return std::nullopt;
  }
  return Resolution{std::move(*exact), 0, true};
}

std::optional<HostNames::Resolution> HostNames::OnlyLastNameRespelt(
    std::string_view base, std::vector<std::string_view>& names,
    std::optional<std::string_view> directory_part) {
  if (names.size() < 2 || names.back() == "..") {
    return std::nullopt;
  }
  const std::string_view last = names.back();
  names.pop_back();
  std::optional<std::string> dir = ExactPath(base, names);
  names.push_back(last);
  if (!dir || !FitsHost(*dir, last)) {
    return std::nullopt;
  }
  Resolution r;
  int error = 0;
  std::optional<std::string> found = LookUp(*dir, last, error, false);
  if (error != 0) {
    r.failure = FailureFromErrno(error, *dir);
    return r;
  }
  RememberDirectory(directory_part, *dir);
  r.host_path = JoinHostPath(*dir, found ? *found : std::string(last));
  r.found = found.has_value();
  return r;
}

HostNames::Resolution HostNames::NameByName(const PathMap::Start& start,
                                            const std::vector<std::string_view>& names,
                                            std::optional<std::string_view> directory_part) {
  Resolution r;
  std::string path(start.base);
  bool missing = false;
  bool as_written = true;  // every name so far is its own match, no ".." among them
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string_view name = names[i];
    if (name == "..") {
      as_written = false;
      if (path != start.floor) {
        path.erase(path.rfind('/'));
        if (path.empty()) {
          path.push_back('/');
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
      RememberDirectory(directory_part, path);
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
    AppendHostName(path, found ? std::string_view(*found) : name);
  }
  r.host_path = std::move(path);
  r.found = !missing;
  return r;
}

HostNames::Resolution HostNames::ResolveAfresh(std::string_view dos_path, bool absent_as_written) {
  const PathMap::Start start = map_.StartOf(dos_path);
  if (start.failure != 0) {
    Resolution r;
    r.failure = start.failure;
    return r;
  }
  // A directory found earlier in the run is taken as found while it is still there; a
  // directory gone (renamed meanwhile) makes the whole path be looked up again.
  if (std::optional<Resolution> r = InRememberedDirectory(dos_path, absent_as_written)) {
    return std::move(*r);
  }
  const size_t last_start = LastNameStart(dos_path);
  // The path's directory part, as written, under which the host directory found for it is
  // remembered; none when the path ends in no plain name.
  std::optional<std::string_view> directory_part;
  if (last_start != std::string_view::npos) {
    directory_part = dos_path.substr(0, last_start - 1);
  }
  std::vector<std::string_view> names = PathNames(start.rest);
  if (!absent_as_written) {
    if (std::optional<Resolution> r = EveryNameAsWritten(start.base, names)) {
      return std::move(*r);
    }
  }
  if (std::optional<Resolution> r = OnlyLastNameRespelt(start.base, names, directory_part)) {
    return std::move(*r);
  }
  return NameByName(start, names, directory_part);
}

RegularOpen HostNames::Open(const std::string& dos_path, std::string& host, int flags) {
  // A path new to the run is first opened as written (never created so: another spelling
  // may be there): the open is the test for the exact match, and only a name missing as
  // written is looked up case-blind. Any failure of that open takes the whole way below,
  // so that it ends as a look-up would have it.
  bool absent_as_written = false;
  if (std::optional<std::string> written = AsWrittenIfUnknown(dos_path)) {
    RegularOpen opened = OpenRegularFile(*written, flags & ~O_CREAT);
    if (opened.fd >= 0) {
      resolved_[dos_path] = *written;
      host = std::move(*written);
      return opened;
    }
    absent_as_written = opened.err == ENOENT;
  }
  Resolution r = Resolved(dos_path, absent_as_written);
  // A name found (now or earlier in the run) is opened without creating, so that a file
  // gone meanwhile is looked up again rather than made anew in a stale spelling.
  RegularOpen opened =
      r.found ? OpenRegularFile(r.host_path, flags & ~O_CREAT) : OpenCreating(r.host_path, flags);
  if (opened.err == ENOENT && r.found) {
    Forget(dos_path);
    r = Resolved(dos_path, false);
    opened = OpenCreating(r.host_path, flags);
  }
  if (opened.fd >= 0 && !r.found && (flags & O_CREAT) != 0) {
    Forget(dos_path);  // a name was made in its directory
  }
  host = std::move(r.host_path);
  return opened;
}

HostNames::Resolution HostNames::Resolved(const std::string& dos_path, bool absent_as_written) {
  Resolution r = Resolve(dos_path, absent_as_written);
  if (r.failure != 0) {
    throw Failure{r.failure, false, dos_path};
  }
  return r;
}

std::optional<std::string> HostNames::AsWrittenIfUnknown(std::string_view dos_path) const {
  if (resolved_.contains(dos_path)) {
    return std::nullopt;
  }
  if (std::optional<InDirectory> in = RememberedDirectoryOf(dos_path)) {
    if (!FitsHost(*in->host_dir, in->name)) {
      return std::nullopt;
    }
    return JoinHostPath(*in->host_dir, in->name);
  }
  return map_.AsWritten(dos_path);
}

}  // namespace nodlog
