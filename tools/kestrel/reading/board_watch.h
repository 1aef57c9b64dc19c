#ifndef NODLOG_TOOLS_KESTREL_READING_BOARD_WATCH_H_
#define NODLOG_TOOLS_KESTREL_READING_BOARD_WATCH_H_

#include <signal.h>
#include <sys/types.h>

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

  // Watches each of `dirs` as the directory its path names now; a directory watched before
  // that is no longer among them as it is now (moved away, deleted) is watched no more.
  // False when one cannot be watched now (it is gone), so that the next Wait looks again
  // soon.
  bool WatchDirs(const std::vector<std::string>& dirs);

  enum class Wake {
    kChanged,  // a file changed; the burst of changes that came with it is over
    kTick,     // the clock reached the next minute, or a missing directory is due a look
    kOther,    // `other_fd` is readable (or hung up)
  };
  // Waits for the next change, the next minute of the clock (the minutes on line move) or,
  // after a WatchDirs that returned false, a couple of seconds; or for `other_fd` (-1: none)
  // to be readable. A watched path that comes to name another directory, or none (the board
  // moved away and a copy put in its place, which tells the old watches nothing), is looked
  // for every couple of seconds and counts as a change. `signals`: the signal mask while
  // waiting (ppoll), else the one in force. A signal that interrupts the wait returns kOther.
  Wake Wait(int other_fd, const sigset_t* signals = nullptr);

 private:
  // A directory watched, and the one it was when the watch was set.
  struct Watched {
    std::string dir;
    int wd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  // True when the path of a watched directory names another directory now, or none.
  bool Moved() const;

  int inotify_;
  bool all_watched_ = false;
  std::vector<Watched> watched_;
};

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_BOARD_WATCH_H_
