#include "kestrel/reading/board_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace nodlog::kestrel {
namespace {

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM |
                                    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                    IN_MOVE_SELF;
// While a directory cannot be watched (it is gone), it is looked for this often.
constexpr int kRetryMilliseconds = 2000;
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
  for (const std::string& dir : dirs) {
    if (inotify_add_watch(inotify_, dir.c_str(), kWatchedEvents) < 0) all_watched_ = false;
  }
  return all_watched_;
}

BoardWatch::Wake BoardWatch::Wait(int other_fd) {
  pollfd fds[2] = {{inotify_, POLLIN, 0}, {other_fd, POLLIN, 0}};
  const int timeout = all_watched_ ? ToNextMinute() : kRetryMilliseconds;
  const int ready = poll(fds, 2, timeout);
  if (ready == 0) return Wake::kTick;
  if (ready < 0) return Wake::kOther;
  if (fds[1].revents != 0) return Wake::kOther;
  poll(nullptr, 0, kSettleMilliseconds);
  Drain(inotify_);
  return Wake::kChanged;
}

}  // namespace nodlog::kestrel
