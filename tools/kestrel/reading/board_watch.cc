#include "kestrel/reading/board_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <utility>

namespace nodlog::kestrel {
namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                    IN_MOVE_SELF;
// While a directory cannot be watched (it is gone), it is looked for this often.
constexpr int kRetryMilliseconds = 2000;
// How often the watched paths are looked at for another directory in their place.
constexpr int kLookMilliseconds = 2000;
// Changes come in bursts (a file written, then renamed): a change is told this long after
// the first of its burst.
constexpr int kSettleMilliseconds = 100;

// Milliseconds to the start of the next minute of the clock.
int ToNextMinute() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto into = std::chrono::duration_cast<std::chrono::milliseconds>(now) % 60000;
  return static_cast<int>(60000 - into.count()) + 50;
}

// Empties the inotify queue without waiting.
void Drain(int fd) {
  alignas(inotify_event) char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

BoardWatch::BoardWatch() : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

BoardWatch::~BoardWatch() {
  if (inotify_ >= 0) close(inotify_);
}

bool BoardWatch::WatchDirs(const std::vector<std::string>& dirs) {
  all_watched_ = inotify_ >= 0;
  if (inotify_ < 0) return false;
  std::vector<Watched> now;
  for (const std::string& dir : dirs) {
    struct stat st {};
    const int wd =
        stat(dir.c_str(), &st) == 0 ? inotify_add_watch(inotify_, dir.c_str(), kWatchedEvents) : -1;
    if (wd < 0) {
      all_watched_ = false;
      continue;
    }
    now.push_back({dir, wd, st.st_dev, st.st_ino});
  }
  for (const Watched& w : watched_) {
    const bool kept =
        std::any_of(now.begin(), now.end(), [&w](const Watched& n) { return n.wd == w.wd; });
    if (!kept) inotify_rm_watch(inotify_, w.wd);
  }
  watched_ = std::move(now);
  return all_watched_;
}

bool BoardWatch::Moved() const {
  return std::any_of(watched_.begin(), watched_.end(), [](const Watched& w) {
    struct stat st {};
    return stat(w.dir.c_str(), &st) != 0 || st.st_dev != w.dev || st.st_ino != w.ino;
  });
}

BoardWatch::Wake BoardWatch::Wait(int other_fd, const sigset_t* signals) {
  const std::time_t minute = std::time(nullptr) / 60;
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {other_fd, POLLIN, 0}};
  for (;;) {
    const int wait =
        all_watched_ ? std::min(ToNextMinute(), kLookMilliseconds) : kRetryMilliseconds;
    const timespec timeout{wait / 1000, (wait % 1000) * 1000000L};
    const int ready = ppoll(fds, 2, &timeout, signals);
    if (ready < 0) return Wake::kOther;
    if (ready > 0) break;
    if (!all_watched_ || std::time(nullptr) / 60 != minute) return Wake::kTick;
    if (Moved()) return Wake::kChanged;
  }
  if (fds[1].revents != 0) return Wake::kOther;
  poll(nullptr, 0, kSettleMilliseconds);
  Drain(inotify_);
  return Wake::kChanged;
}

}  // namespace nodlog::kestrel
