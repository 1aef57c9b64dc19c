#include "relay/relay.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>

#include "relay/spool_names.h"

namespace nodlog::relay {
namespace {

constexpr size_t kMaxEventBytes = 256;      // an event is one short line
constexpr size_t kMaxErrorBytes = 4096;     // what of nodlog's standard error is answered
constexpr int kRescanMilliseconds = 10000;  // a scan even without a notice (network drives)

std::string ErrnoText(int error) { return std::strerror(error); }

// Text from outside in a log line or an answer: control bytes as `.`.
std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '.' : c;
  return out;
}

// Reads a regular file of at most `limit` bytes; false with errno set otherwise.
bool ReadSmallFile(const std::string& path, size_t limit, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return false;
  }
  bytes.assign(limit + 1, '\0');
  size_t got = 0;
  for (ssize_t n; got < bytes.size() && (n = read(fd, &bytes[got], bytes.size() - got)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  return true;
}

// Writes `bytes` to a new file and syncs it; false with errno set otherwise.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      close(fd);
      errno = error;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

Relay::Relay(RelayOptions options) : options_(std::move(options)) {
  struct stat st {};
  if (stat(options_.spool_dir.c_str(), &st) != 0) {
    throw RelayError(options_.spool_dir + ": " + ErrnoText(errno));
  }
  if (!S_ISDIR(st.st_mode)) throw RelayError(options_.spool_dir + ": not a directory");
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotify_ < 0 || stop_ < 0) throw RelayError("inotify: " + ErrnoText(errno));
  // An event appears by rename (the batch step) or by a writer closing it (a hand-made one).
  if (inotify_add_watch(inotify_, options_.spool_dir.c_str(),
                        IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) <
      0) {
    const int error = errno;
    close(inotify_);
    close(stop_);
    throw RelayError(options_.spool_dir + ": " + ErrnoText(error));
  }
}

Relay::~Relay() {
  for (auto& [node, run] : running_) {
    close(run.pidfd);
    close(run.errors);
  }
  close(inotify_);
  close(stop_);
}

void Relay::Stop() {
  const uint64_t one = 1;
  (void)!write(stop_, &one, sizeof one);
}

std::string Relay::Path(const std::string& name) const { return options_.spool_dir + "/" + name; }

void Relay::Log(const std::string& line) const {
  if (options_.log) options_.log("nodlog-relay: " + line);
}

void Relay::LogOnce(const std::string& key, const std::string& line) {
  if (logged_.insert(key).second) Log(line);
}

void Relay::Serve() {
  Recover();
  bool stopping = false;
  for (;;) {
    if (!stopping) Scan();
    if (stopping && running_.empty()) return;
    std::vector<pollfd> fds = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    std::vector<long> nodes;
    for (const auto& [node, run] : running_) {
      fds.push_back({run.pidfd, POLLIN, 0});
      nodes.push_back(node);
    }
    if (poll(fds.data(), fds.size(), kRescanMilliseconds) < 0) {
      if (errno == EINTR) continue;
      throw RelayError("poll: " + ErrnoText(errno));
    }
    if (fds[0].revents != 0) {
      alignas(inotify_event) char buf[4096];
      for (ssize_t n; (n = read(inotify_, buf, sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
          if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
            throw RelayError(options_.spool_dir + ": the spool directory was removed or moved");
          }
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    }
    if (fds[1].revents != 0) stopping = true;
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents != 0) Finish(nodes[i - 2]);
    }
  }
}

// Before the first scan: what a relay stopped earlier left behind.
void Relay::Recover() {
  DIR* dir = opendir(options_.spool_dir.c_str());
  if (dir == nullptr) throw RelayError(options_.spool_dir + ": " + ErrnoText(errno));
  std::vector<SpoolName> found;
  while (const dirent* entry = readdir(dir)) {
    if (auto name = ParseSpoolName(entry->d_name)) {
      if (name->kind == SpoolKind::kRunning || name->kind == SpoolKind::kAnswerWriting) {
        found.push_back(*name);
      }
    }
  }
  closedir(dir);
  for (const SpoolName& n : found) {
    const std::string file = FormatSpoolName(n.node, n.slot, n.kind);
    if (n.kind == SpoolKind::kAnswerWriting) {
      unlink(Path(file).c_str());  // half an answer; its event is still there to answer
      continue;
    }
    if (Exists(Path(FormatSpoolName(n.node, n.slot, SpoolKind::kAnswered))) ||
        Exists(Path(FormatSpoolName(n.node, n.slot, SpoolKind::kFailed)))) {
      unlink(Path(file).c_str());
      continue;
    }
    std::string text;
    const std::string argument = ReadSmallFile(Path(file), kMaxEventBytes, text)
                                     ? ParseEventText(text, n.node).value_or("")
                                     : "";
    Answer(n.node, n.slot, false,
           {"node " + std::to_string(n.node) + ": " + file +
            (argument.empty() ? "" : " (" + argument + ")") +
            " was being run when the relay stopped; not run again"});
  }
}

void Relay::Scan() {
  DIR* dir = opendir(options_.spool_dir.c_str());
  if (dir == nullptr) {
    LogOnce("scan", options_.spool_dir + ": " + ErrnoText(errno));
    return;
  }
  // Per node waiting events as (time written, slot).
  std::map<long, std::vector<std::tuple<int64_t, int>>> waiting;
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    const auto name = ParseSpoolName(file);
    if (!name) {
      if (LooksLikeBadEventName(file)) {
        LogOnce("name " + file, file + ": not an event name (N<node>.E<slot>); left alone");
      }
      continue;
    }
    if (name->kind != SpoolKind::kEvent || running_.count(name->node) != 0) continue;
    struct stat st {};
    if (stat(Path(file).c_str(), &st) != 0) continue;
    const int64_t written =
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    waiting[name->node].emplace_back(written, name->slot);
  }
  closedir(dir);
  for (auto& [node, events] : waiting) {
    std::sort(events.begin(), events.end());
    // A slot that cannot be taken is passed over (logged once), the next one tried.
    for (const auto& [written, slot] : events) {
      Take(node, slot);
      if (running_.count(node) != 0) break;
    }
  }
}

void Relay::Take(long node, int slot) {
  const std::string event = FormatSpoolName(node, slot, SpoolKind::kEvent);
  const std::string taken = Path(FormatSpoolName(node, slot, SpoolKind::kRunning));
  if (Exists(taken)) {
    LogOnce("taken " + event, event + ": " + FormatSpoolName(node, slot, SpoolKind::kRunning) +
                                  " is in the way; the event waits");
    return;
  }
  if (rename(Path(event).c_str(), taken.c_str()) != 0) {
    if (errno != ENOENT) {
      LogOnce("take " + event, event + ": cannot be taken: " + ErrnoText(errno));
    }
    return;
  }
  logged_.erase("take " + event);
  std::string text;
  if (!ReadSmallFile(taken, kMaxEventBytes, text)) {
    Answer(
        node, slot, false,
        {"node " + std::to_string(node) + ": " + event + " cannot be read: " + ErrnoText(errno)});
    return;
  }
  const auto argument = ParseEventText(text, node);
  if (!argument) {
    Answer(node, slot, false,
           {"node " + std::to_string(node) + ": " + event + " is no event of node " +
            std::to_string(node) + " (" + std::to_string(node) + ":ON or " + std::to_string(node) +
            ":OFF): \"" + Visible(std::string_view(text).substr(0, 40)) + "\""});
    return;
  }
  Spawn(node, slot, *argument);
}

void Relay::Spawn(long node, int slot, const std::string& argument) {
  Running run;
  run.slot = slot;
  run.argument = argument;
  run.errors = memfd_create("nodlog-stderr", MFD_CLOEXEC);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  std::vector<char*> argv = {const_cast<char*>(options_.nodlog.c_str()),
                             const_cast<char*>(run.argument.c_str()), nullptr};
  std::vector<char*> envp;
  for (const std::string& e : options_.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  if (run.errors >= 0 && null >= 0) run.pid = fork();
  if (run.pid == 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(run.errors, 2);
    close_range(3, ~0U, 0);
    execve(argv[0], argv.data(), envp.data());
    static const char kMessage[] = "nodlog-relay: nodlog could not be started\n";
    (void)!write(2, kMessage, sizeof kMessage - 1);
    _exit(127);
  }
  const int error = errno;
  if (null >= 0) close(null);
  if (run.pid > 0) run.pidfd = static_cast<int>(syscall(SYS_pidfd_open, run.pid, 0));
  if (run.pid < 0 || run.pidfd < 0) {
    if (run.pid > 0) waitpid(run.pid, nullptr, 0);
    if (run.errors >= 0) close(run.errors);
    Answer(node, slot, false,
           {"nodlog " + argument + ": not started: " + ErrnoText(run.pid < 0 ? error : errno)});
    return;
  }
  running_.emplace(node, run);
}

void Relay::Finish(long node) {
  const auto it = running_.find(node);
  if (it == running_.end()) return;
  const Running run = it->second;
  running_.erase(it);
  int status = 0;
  while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(run.pidfd);
  std::string errors(kMaxErrorBytes, '\0');
  const ssize_t n = pread(run.errors, errors.data(), errors.size(), 0);
  errors.resize(n > 0 ? static_cast<size_t>(n) : 0);
  close(run.errors);

  std::vector<std::string> lines;
  const bool exited = WIFEXITED(status);
  lines.push_back("nodlog " + run.argument + ": " +
                  (exited ? "exit " + std::to_string(WEXITSTATUS(status))
                          : "ended by signal " + std::to_string(WTERMSIG(status))));
  for (size_t at = 0; at < errors.size();) {
    size_t end = errors.find('\n', at);
    if (end == std::string::npos) end = errors.size();
    if (end > at) lines.push_back(Visible(std::string_view(errors).substr(at, end - at)));
    at = end + 1;
  }
  Answer(node, run.slot, exited && WEXITSTATUS(status) == 0 && errors.empty(), lines);
}

// The answer goes in under a temporary name and is renamed into place; only then is the
// running event removed. When no answer can be written (a full disk), the event file
// itself is renamed to the answer's name, which needs no space, so that the batch step is
// not left waiting; the log has the whole answer.
void Relay::Answer(long node, int slot, bool ok, const std::vector<std::string>& lines) {
  const std::string event = FormatSpoolName(node, slot, SpoolKind::kEvent);
  const std::string taken = Path(FormatSpoolName(node, slot, SpoolKind::kRunning));
  const std::string writing = Path(FormatSpoolName(node, slot, SpoolKind::kAnswerWriting));
  const std::string answer_name =
      FormatSpoolName(node, slot, ok ? SpoolKind::kAnswered : SpoolKind::kFailed);
  const std::string answer = Path(answer_name);
  std::string text;
  for (const std::string& line : lines) {
    std::string entry = event;
    entry += ": ";
    entry += line;
    Log(entry);
    text += line;
    text += "\r\n";
  }
  if (WriteNewFile(writing, text) && rename(writing.c_str(), answer.c_str()) == 0) {
    unlink(taken.c_str());
    return;
  }
  Log(event + ": the answer cannot be written: " + ErrnoText(errno));
  unlink(writing.c_str());
  if (rename(taken.c_str(), answer.c_str()) == 0) {
    Log(event + ": answered by its own file, " + answer_name);
  } else if (errno != ENOENT) {
    Log(event + ": not answered: " + ErrnoText(errno));
  }
}

}  // namespace nodlog::relay
