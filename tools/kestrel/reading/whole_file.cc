#include "kestrel/reading/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

namespace nodlog::kestrel {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// The mode a file newly created with 0666 gets under the process's umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  return name;
}

// True when the temporary name `rest` (what follows "<file>.kestrel-") is of a process of
// this host that is gone: "<pid>@<host>.XXXXXX", perhaps with ".old" after it.
bool LeftByDeadRun(std::string_view rest, const std::string& host) {
  const size_t at = rest.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  int pid = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + at, pid);
  if (ec != std::errc() || end != rest.data() + at || pid <= 0) return false;
  std::string_view tail = rest.substr(at + 1);
  if (tail.ends_with(".old")) tail.remove_suffix(4);
  const size_t dot = tail.rfind('.');
  if (dot == std::string_view::npos || tail.substr(0, dot) != host) return false;
  // A process that is there, or that is another user's (EPERM), is left alone.
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of `path` (in its directory, named `prefix`...) that dead
// runs on this host left.
void RemoveDeadTemporaries(const std::string& path, const std::string& prefix,
                           const std::string& host) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;  // the create below says what is wrong with the directory
  std::vector<std::string> dead;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(prefix) && LeftByDeadRun(name.substr(prefix.size()), host)) {
      dead.emplace_back(name);
    }
  }
  closedir(listing);
  for (const std::string& name : dead) unlink((dir + name).c_str());
}

}  // namespace

int CreateTemporaryFor(const std::string& path, std::string& temp) {
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string host = HostName();
  RemoveDeadTemporaries(path, base + ".kestrel-", host);
  std::string name = path + ".kestrel-" + std::to_string(getpid()) + "@" + host + ".XXXXXX";
  std::vector<char> chars(name.begin(), name.end());
  chars.push_back('\0');
  const int fd = mkstemp(chars.data());
  if (fd >= 0) temp.assign(chars.data());
  return fd;
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& why) {
  struct stat old {};
  const bool exists = stat(path.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) {
    why = "is a directory";
    return false;
  }
  const mode_t mode = exists ? (old.st_mode & 07777) : NewFileMode();

  std::string temp;
  const int fd = CreateTemporaryFor(path, temp);
  if (fd < 0) {
    why = "no temporary file beside it: " + Reason(errno);
    return false;
  }
  auto fail = [&](int error) {
    close(fd);
    unlink(temp.c_str());
    why = Reason(error);
    return false;
  };
  if (fchmod(fd, mode) != 0) return fail(errno);
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail(errno);
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    why = Reason(error);
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    why = Reason(error);
    return false;
  }
  return true;
}

}  // namespace nodlog::kestrel
