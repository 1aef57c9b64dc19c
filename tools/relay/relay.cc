#include "relay/relay.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/lock_listing.h"
#include "platform/regular_file.h"
#include "relay/spool_names.h"

namespace nodlog::relay {
namespace {

constexpr size_t kMaxEventBytes = 256;      // an event is one short line
constexpr size_t kMaxErrorBytes = 4096;     // what of nodlog's standard error is answered
constexpr int kRescanMilliseconds = 10000;  // a scan even without a notice (network drives)
constexpr int kBusyMilliseconds = 100;      // a look again at a node whose lock is held

std::string ErrnoText(int error) { return std::strerror(error); }

// Text from outside in a log line or an answer: control bytes as `.`.
std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '.' : c;
  return out;
}

// What a spool entry is when it is no regular file; empty for a regular file.
std::string KindOf(mode_t mode) {
  return S_ISLNK(mode) ? "a symbolic link" : std::string(NonRegularKind(mode));
}

// The kind of entry `path` is, itself (a link is not followed); nullopt when it is gone.
std::optional<mode_t> EntryMode(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode;
}

bool Exists(const std::string& path) { return EntryMode(path).has_value(); }

// Opens a regular file of the spool for reading, never through a link and never waiting
// (a FIFO); -1 with errno set (EINVAL: not a regular file).
int OpenSpoolFile(const std::string& path) {
  const RegularOpen opened = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (opened.fd < 0) errno = opened.NotRegular() ? EINVAL : opened.err;
  return opened.fd;
}

// At most `limit` + 1 bytes of an open file, so that a longer file can be told. False with
// errno set.
bool ReadFromStart(int fd, size_t limit, std::string& bytes) {
  bytes.assign(limit + 1, '\0');
  size_t got = 0;
  for (ssize_t n; got < bytes.size() &&
                  (n = pread(fd, &bytes[got], bytes.size() - got, static_cast<off_t>(got))) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return true;
}

bool ReadSpoolFile(const std::string& path, size_t limit, std::string& bytes) {
  const int fd = OpenSpoolFile(path);
  if (fd < 0) return false;
  const bool ok = ReadFromStart(fd, limit, bytes);
  const int error = errno;
  close(fd);
  errno = error;
  return ok;
}

// Creates `path` new (never through a link, never an entry that is there: one left there
// is removed first, when it is no directory), writes `bytes` and syncs it. False with errno
// set otherwise.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = open(path.c_str(), kFlags, 0644);
  if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0) fd = open(path.c_str(), kFlags, 0644);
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

// The digits of `n` at `out` (at least 12 bytes); their count. Safe after fork.
size_t FormatNumber(long n, char* out) {
  char digits[24];
  size_t count = 0;
  const bool negative = n < 0;
  unsigned long u = negative ? 0UL - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
  do {
    digits[count++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  size_t at = 0;
  if (negative) out[at++] = '-';
  while (count > 0) out[at++] = digits[--count];
  return at;
}

void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

// What the keeping process needs, made before the fork: after it, in a process that may
// have threads, only async-signal-safe calls are made.
struct KeeperPlan {
  std::vector<char*> argv;
  std::vector<char*> envp;
  const char* status_writing;  // N3.X0
  const char* status;          // N3.S0
  int lock;
  int errors;
  int null;
};

// The keeping process: nodlog runs as its child, with the node's lock as descriptor 3;
// how it ended goes into the status file (`exit N` or `signal N` on the first line, then
// nodlog's standard error), written new and renamed into place. Never returns.
[[noreturn]] void Keep(const KeeperPlan& plan) {
  setsid();  // a terminal's ^C is for the relay, which lets the run end
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Low descriptors first moved out of the way of the numbers they are given.
  const int lock = fcntl(plan.lock, F_DUPFD, 100);
  const int errors = fcntl(plan.errors, F_DUPFD, 100);
  const int null = fcntl(plan.null, F_DUPFD, 100);
  if (lock < 0 || errors < 0 || null < 0) _exit(1);
  dup2(null, 0);
  dup2(null, 1);
  dup2(lock, 3);
  dup2(errors, 4);
  close_range(5, ~0U, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(4, 2);
    close(4);
    execve(plan.argv[0], plan.argv.data(), plan.envp.data());
    static const char kMessage[] = "nodlog-relay: nodlog could not be started\n";
    WriteAll(2, kMessage, sizeof kMessage - 1);
    _exit(127);
  }
  int status = 0;
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  const int fd = open(plan.status_writing,
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) _exit(1);
  char line[32];
  size_t at = 0;
  auto put = [&](const char* text) {
    while (*text != '\0') line[at++] = *text++;
  };
  if (pid < 0) {
    put("not started");
  } else if (WIFEXITED(status)) {
    put("exit ");
    at += FormatNumber(WEXITSTATUS(status), line + at);
  } else {
    put("signal ");
    at += FormatNumber(WTERMSIG(status), line + at);
  }
  line[at++] = '\n';
  WriteAll(fd, line, at);
  char errors_bytes[kMaxErrorBytes];
  const ssize_t n = pread(4, errors_bytes, sizeof errors_bytes, 0);
  if (n > 0) WriteAll(fd, errors_bytes, static_cast<size_t>(n));
  if (fsync(fd) != 0 || close(fd) != 0 || rename(plan.status_writing, plan.status) != 0) _exit(1);
  _exit(0);
}

// The answer's lines from a status file's bytes: the exit line, then nodlog's own lines.
// Sets `ok` for exit 0 with nothing said.
std::vector<std::string> StatusLines(const std::string& argument, const std::string& bytes,
                                     bool& ok) {
  const size_t end = bytes.find('\n');
  const std::string first = bytes.substr(0, end);
  const std::string errors = end == std::string::npos ? "" : bytes.substr(end + 1);
  std::vector<std::string> lines;
  if (first == "not started") {
    lines.push_back("nodlog " + argument + ": not started");
  } else if (first.rfind("exit ", 0) == 0) {
    lines.push_back("nodlog " + argument + ": exit " + first.substr(5));
  } else {
    lines.push_back("nodlog " + argument + ": ended by signal " + first.substr(7));
  }
  for (size_t at = 0; at < errors.size();) {
    size_t stop = errors.find('\n', at);
    if (stop == std::string::npos) stop = errors.size();
    if (stop > at) lines.push_back(Visible(std::string_view(errors).substr(at, stop - at)));
    at = stop + 1;
  }
  ok = first == "exit 0" && errors.empty();
  return lines;
}

}  // namespace

Relay::Relay(RelayOptions options) : options_(std::move(options)) {
  struct stat st {};
  if (stat(options_.spool_dir.c_str(), &st) != 0) {
    throw RelayError(options_.spool_dir + ": " + ErrnoText(errno));
  }
  if (!S_ISDIR(st.st_mode)) throw RelayError(options_.spool_dir + ": not a directory");
  // One relay a spool: an flock on the spool directory, held for the relay's life.
  lock_ = open(options_.spool_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_ < 0) throw RelayError(options_.spool_dir + ": " + ErrnoText(errno));
  if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    struct stat dir {};
    const long holder = fstat(lock_, &dir) == 0
                            ? ListedWriteLockHolder(dir.st_dev, dir.st_ino, ListedLock::kFlock)
                            : 0;
    close(lock_);
    if (error == EWOULDBLOCK) {
      throw RelayError(options_.spool_dir + " is served by another nodlog-relay" +
                       (holder > 0 ? ", process " + std::to_string(holder) : std::string()) +
                       "; only one relay may serve a spool: not starting");
    }
    throw RelayError(options_.spool_dir + ": cannot be locked: " + ErrnoText(error));
  }
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stop_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotify_ < 0 || stop_ < 0) {
    const int error = errno;
    close(lock_);
    throw RelayError("inotify: " + ErrnoText(error));
  }
  // An event appears by rename (the batch step) or by a writer closing it (a hand-made one).
  if (inotify_add_watch(inotify_, options_.spool_dir.c_str(),
                        IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) <
      0) {
    const int error = errno;
    close(inotify_);
    close(stop_);
    close(lock_);
    throw RelayError(options_.spool_dir + ": " + ErrnoText(error));
  }
}

Relay::~Relay() {
  for (auto& [node, run] : running_) close(run.pidfd);
  if (after_.pidfd >= 0) close(after_.pidfd);
  if (after_.errors >= 0) close(after_.errors);
  close(inotify_);
  close(stop_);
  close(lock_);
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

void Relay::LogNotAFile(const std::string& file, const std::string& kind) {
  std::string line = file;
  line += ": is ";
  line += kind;
  line += ", not an event file; left alone";
  LogOnce("kind " + file, line);
}

void Relay::Serve() {
  for (;;) {
    if (!stopping_) Scan();
    if (stopping_ && running_.empty() && after_.pid < 0) return;
    std::vector<pollfd> fds = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    std::vector<long> nodes;
    for (const auto& [node, run] : running_) {
      fds.push_back({run.pidfd, POLLIN, 0});
      nodes.push_back(node);
    }
    const size_t after_at = fds.size();
    if (after_.pidfd >= 0) fds.push_back({after_.pidfd, POLLIN, 0});
    const int timeout = busy_.empty() || stopping_ ? kRescanMilliseconds : kBusyMilliseconds;
    if (poll(fds.data(), fds.size(), timeout) < 0) {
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
    if (fds[1].revents != 0) stopping_ = true;
    for (size_t i = 2; i < after_at; ++i) {
      if (fds[i].revents != 0) Finish(nodes[i - 2]);
    }
    if (after_at < fds.size() && fds[after_at].revents != 0) FinishAfterAnswer();
  }
}

void Relay::Scan() {
  DIR* dir = opendir(options_.spool_dir.c_str());
  if (dir == nullptr) {
    LogOnce("scan", options_.spool_dir + ": " + ErrnoText(errno));
    return;
  }
  busy_.clear();  // found again below while they are
  // Per node its waiting events as (time written, slot), and whether a run left files.
  std::map<long, std::vector<std::tuple<int64_t, int>>> waiting;
  std::set<long> left;
  while (const dirent* entry = readdir(dir)) {
    const std::string file = entry->d_name;
    const auto name = ParseSpoolName(file);
    if (!name) {
      if (LooksLikeBadEventName(file)) {
        LogOnce("name " + file,
                file + ": not an event name (N<node>.E<slot>, upper case); left alone");
      }
      continue;
    }
    if (running_.count(name->node) != 0) continue;
    if (name->kind == SpoolKind::kRunning || name->kind == SpoolKind::kAnswerWriting ||
        name->kind == SpoolKind::kStatus || name->kind == SpoolKind::kStatusWriting) {
      left.insert(name->node);
      continue;
    }
    if (name->kind != SpoolKind::kEvent) continue;
    struct stat st {};
    if (lstat(Path(file).c_str(), &st) != 0) continue;
    if (const std::string kind = KindOf(st.st_mode); !kind.empty()) {
      LogNotAFile(file, kind);
      continue;
    }
    const int64_t written =
        static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    waiting[name->node].emplace_back(written, name->slot);
  }
  closedir(dir);
  for (long node : left) waiting[node];
  for (auto& [node, events] : waiting) {
    std::sort(events.begin(), events.end());
    std::vector<int> slots;
    for (const auto& [written, slot] : events) slots.push_back(slot);
    ServeNode(node, slots);
  }
}

// Once no earlier nodlog of the node runs (none of its taken events is locked): what earlier
// runs left is answered or tidied, then the first of `slots` that can be taken is started.
// While one runs nothing of the node is touched, and the node is looked at again soon.
void Relay::ServeNode(long node, const std::vector<int>& slots) {
  std::vector<int> held;
  bool busy = false;
  for (int slot = 0; slot <= 9 && !busy; ++slot) {
    const int fd = OpenSpoolFile(Path(FormatSpoolName(node, slot, SpoolKind::kRunning)));
    if (fd < 0) continue;
    held.push_back(fd);
    busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  }
  const std::string key = "busy " + std::to_string(node);
  if (busy) {
    for (int fd : held) close(fd);
    busy_.insert(node);
    LogOnce(key, "node " + std::to_string(node) +
                     ": an earlier nodlog of this node still runs; its next event waits");
    return;
  }
  busy_.erase(node);
  logged_.erase(key);
  TidyNode(node);
  for (int fd : held) close(fd);
  if (stopping_) return;
  for (int slot : slots) {
    if (Take(node, slot)) return;
  }
}

// What runs of the node left, none of them still running: a taken event
// without an answer is answered from its status, or as not known; the rest is removed.
void Relay::TidyNode(long node) {
  for (int slot = 0; slot <= 9; ++slot) {
    auto name = [&](SpoolKind kind) { return Path(FormatSpoolName(node, slot, kind)); };
    unlink(name(SpoolKind::kAnswerWriting).c_str());  // half an answer; its event is still there
    unlink(name(SpoolKind::kStatusWriting).c_str());  // half a status: not known
    const std::string taken = name(SpoolKind::kRunning);
    const std::optional<mode_t> mode = EntryMode(taken);
    if (!mode) {
      unlink(name(SpoolKind::kStatus).c_str());
      continue;
    }
    const std::string file = FormatSpoolName(node, slot, SpoolKind::kRunning);
    if (const std::string kind = KindOf(*mode); !kind.empty()) {
      LogNotAFile(file, kind);
      continue;
    }
    if (Exists(name(SpoolKind::kAnswered)) || Exists(name(SpoolKind::kFailed))) {
      unlink(taken.c_str());
      unlink(name(SpoolKind::kStatus).c_str());
      continue;
    }
    std::string text;
    const std::string argument =
        ReadSpoolFile(taken, kMaxEventBytes, text) ? ParseEventText(text, node).value_or("") : "";
    if (!argument.empty() && Exists(name(SpoolKind::kStatus))) {
      AnswerFromStatus(node, slot, argument);
      continue;
    }
    Answer(node, slot, false,
           {"node " + std::to_string(node) + ": " + file +
            (argument.empty() ? "" : " (" + argument + ")") +
            " was being run when the relay stopped; how it ended is not known; not run again"});
  }
}

// The event is locked before it is renamed to its taken name (the lock goes with the file),
// and the lock passes to its run.
bool Relay::Take(long node, int slot) {
  const std::string event = FormatSpoolName(node, slot, SpoolKind::kEvent);
  const std::string taken_name = FormatSpoolName(node, slot, SpoolKind::kRunning);
  const std::string taken = Path(taken_name);
  if (Exists(taken)) {
    LogOnce("taken " + event, event + ": " + taken_name + " is in the way; the event waits");
    return false;
  }
  const std::optional<mode_t> mode = EntryMode(Path(event));
  if (!mode) return false;
  if (const std::string kind = KindOf(*mode); !kind.empty()) {
    LogNotAFile(event, kind);
    return false;
  }
  const int fd = OpenSpoolFile(Path(event));
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      close(fd);
      return false;
    }
    // A file system without flock (some network ones): the run goes on unguarded.
    LogOnce("flock", event + ": cannot be locked (" + ErrnoText(errno) +
                         "): a run is not guarded against a relay restarted beside it");
  }
  if (fd < 0 || rename(Path(event).c_str(), taken.c_str()) != 0) {
    const int error = errno;
    if (fd >= 0) close(fd);
    if (error != ENOENT) {
      LogOnce("take " + event, event + ": cannot be taken: " +
                                   (error == EINVAL ? "not a regular file" : ErrnoText(error)));
    }
    return false;
  }
  logged_.erase("take " + event);
  const std::string who = "node " + std::to_string(node) + ": " + event;
  std::string text;
  std::optional<std::string> fault;
  if (!ReadFromStart(fd, kMaxEventBytes, text)) {
    fault = who + " cannot be read: " + ErrnoText(errno);
  } else if (text.size() > kMaxEventBytes) {
    fault = who + " is longer than " + std::to_string(kMaxEventBytes) + " bytes: no event";
  }
  const auto argument = fault ? std::nullopt : ParseEventText(text, node);
  if (!fault && !argument) {
    fault = who + " is no event of node " + std::to_string(node) + " (" + std::to_string(node) +
            ":ON or " + std::to_string(node) + ":OFF): \"" +
            Visible(std::string_view(text).substr(0, 40)) + "\"";
  }
  if (fault) {
    Answer(node, slot, false, {*fault});
    close(fd);
    return false;
  }
  return Spawn(node, slot, *argument, fd);
}

bool Relay::Spawn(long node, int slot, const std::string& argument, int lock) {
  Running run;
  run.slot = slot;
  run.argument = argument;
  const std::string status_writing = Path(FormatSpoolName(node, slot, SpoolKind::kStatusWriting));
  const std::string status = Path(FormatSpoolName(node, slot, SpoolKind::kStatus));
  unlink(status_writing.c_str());
  unlink(status.c_str());
  const int errors = memfd_create("nodlog-stderr", MFD_CLOEXEC);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  KeeperPlan plan{{const_cast<char*>(options_.nodlog.c_str()),
                   const_cast<char*>(run.argument.c_str()), nullptr},
                  {},
                  status_writing.c_str(),
                  status.c_str(),
                  lock,
                  errors,
                  null};
  for (const std::string& e : options_.environment) {
    plan.envp.push_back(const_cast<char*>(e.c_str()));
  }
  plan.envp.push_back(nullptr);
  if (errors >= 0 && null >= 0) run.pid = fork();
  if (run.pid == 0) Keep(plan);
  const int error = errno;
  if (null >= 0) close(null);
  if (errors >= 0) close(errors);
  if (run.pid > 0) {
    close(lock);  // the run holds it now
    run.pidfd = static_cast<int>(syscall(SYS_pidfd_open, run.pid, 0));
    if (run.pidfd < 0) {
      // Unwatchable: waited for here, then answered as it ended.
      while (waitpid(run.pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      AnswerFromStatus(node, slot, argument);
      return true;
    }
    running_.emplace(node, run);
    return true;
  }
  close(lock);
  Answer(node, slot, false, {"nodlog " + argument + ": not started: " + ErrnoText(error)});
  return false;
}

void Relay::Finish(long node) {
  const auto it = running_.find(node);
  if (it == running_.end()) return;
  const Running run = it->second;
  running_.erase(it);
  while (waitpid(run.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(run.pidfd);
  // The node's lock tells whether nodlog has ended too (its keeper may have been killed).
  ServeNode(node, {});
}

void Relay::AnswerFromStatus(long node, int slot, const std::string& argument) {
  std::string bytes;
  const std::string status = Path(FormatSpoolName(node, slot, SpoolKind::kStatus));
  if (!ReadSpoolFile(status, kMaxErrorBytes + 64, bytes) || bytes.find('\n') == std::string::npos) {
    Answer(node, slot, false,
           {"nodlog " + argument + ": how it ended is not known (its status was not kept)"});
    return;
  }
  bool ok = false;
  const std::vector<std::string> lines = StatusLines(argument, bytes, ok);
  Answer(node, slot, ok, lines);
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
  const std::string status = Path(FormatSpoolName(node, slot, SpoolKind::kStatus));
  if (WriteNewFile(writing, text) && rename(writing.c_str(), answer.c_str()) == 0) {
    unlink(taken.c_str());
    unlink(status.c_str());
    StartAfterAnswer();
    return;
  }
  Log(event + ": the answer cannot be written: " + ErrnoText(errno));
  unlink(writing.c_str());
  if (rename(taken.c_str(), answer.c_str()) == 0) {
    unlink(status.c_str());
    Log(event + ": answered by its own file, " + answer_name);
    StartAfterAnswer();
  } else if (errno != ENOENT) {
    Log(event + ": cannot be answered: " + ErrnoText(errno));
  }
}

// The command after an answer, one run at a time: answers meanwhile ask for one more run.
void Relay::StartAfterAnswer() {
  if (options_.after_answer.empty()) return;
  if (after_.pid >= 0) {
    after_again_ = true;
    return;
  }
  after_again_ = false;
  std::vector<char*> argv;
  for (const std::string& a : options_.after_answer) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : options_.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int errors = memfd_create("after-answer", MFD_CLOEXEC);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = -1;
  if (errors >= 0 && null >= 0) pid = fork();
  if (pid == 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors, 2);
    close_range(3, ~0U, 0);
    execve(argv[0], argv.data(), envp.data());
    static const char kMessage[] = "cannot be started\n";
    WriteAll(2, kMessage, sizeof kMessage - 1);
    _exit(127);
  }
  if (null >= 0) close(null);
  const int pidfd = pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
  if (pidfd < 0) {
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (errors >= 0) close(errors);
    Log(options_.after_answer[0] + ": not started: " + ErrnoText(errno));
    return;
  }
  after_ = {pid, pidfd, errors};
}

void Relay::FinishAfterAnswer() {
  int status = 0;
  while (waitpid(after_.pid, &status, 0) < 0 && errno == EINTR) {
  }
  close(after_.pidfd);
  std::string errors(kMaxErrorBytes, '\0');
  const ssize_t n = pread(after_.errors, errors.data(), errors.size(), 0);
  errors.resize(n > 0 ? static_cast<size_t>(n) : 0);
  close(after_.errors);
  after_ = {};
  std::string command;
  for (const std::string& a : options_.after_answer) command += (command.empty() ? "" : " ") + a;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !errors.empty()) {
    Log(command + ": " +
        (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                           : "ended by signal " + std::to_string(WTERMSIG(status))));
    for (size_t at = 0; at < errors.size();) {
      size_t end = errors.find('\n', at);
      if (end == std::string::npos) end = errors.size();
      if (end > at) Log(command + ": " + Visible(std::string_view(errors).substr(at, end - at)));
      at = end + 1;
    }
  }
  if (after_again_) StartAfterAnswer();
}

}  // namespace nodlog::relay
