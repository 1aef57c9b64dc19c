#ifndef NODLOG_TOOLS_KESTREL_READING_BOARD_WATCH_H_
#define NODLOG_TOOLS_KESTREL_READING_BOARD_WATCH_H_

#include <string>
#include <vector>

namespace nodlog::kestrel {

// Waits for the board's files to change: inotify on the directories that a reading of the
// board looked at (WhoFile::WatchedDirs), a file in one of them made, changed, renamed or
// removed. Shared by `kestrel who --watch` and `kestrel serve`.
class BoardWatch {
 public:
  BoardWatch();
  ~BoardWatch();
  BoardWatch(const BoardWatch&) = delete;
  BoardWatch& operator=(const BoardWatch&) = delete;

  // Watches each of `dirs` (those watched before stay watched); false when one cannot be
  // watched now (it is gone), so that the next Wait looks again soon.
  bool WatchDirs(const std::vector<std::string>& dirs);

  enum class Wake {
    kChanged,  // a file changed; the burst of changes that came with it is over
    kTick,     // the clock reached the next minute, or a missing directory is due a look
    kOther,    // `other_fd` is readable (or hung up)
  };
  // Waits for the next change, the next minute of the clock (the minutes on line move) or,
  // after a WatchDirs that returned false, a couple of seconds; or for `other_fd` (-1: none)
  // to be readable. A signal that interrupts the wait returns kOther.
  Wake Wait(int other_fd);

 private:
  int inotify_;
  bool all_watched_ = false;
};

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_BOARD_WATCH_H_
