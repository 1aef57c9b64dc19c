#ifndef NODLOG_PLATFORM_TERMINAL_POSIX_H_
#define NODLOG_PLATFORM_TERMINAL_POSIX_H_

#include <deque>
#include <optional>
#include <string_view>

namespace nodlog {

// The controlling terminal as the program uses it: the screen on standard output (when it
// is a terminal) and the keyboard on standard input (when it is one), read in raw mode
// without waiting. The terminal's modes are put back at every end: Restore, destruction,
// std::terminate, and the signals SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV and SIGABRT
// (whose handler restores, then lets the signal end the process as it would have). After
// a signal the cursor is left at the start of the line below the drawn screen, so that
// the shell's prompt stands on a line of its own.
//
// Only one PosixTerminal may exist at a time: the signal handler needs the saved modes in
// process-wide storage, the one such state of the program.
class PosixTerminal {
 public:
  PosixTerminal();
  ~PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // True when standard output is a terminal to draw on.
  bool HasScreen() const { return screen_; }

  // Writes all the bytes to standard output (when it is a terminal); errors are dropped,
  // since nothing could show them.
  void Write(std::string_view bytes);

  // The terminal's rows and columns; 0 and 0 when there is no screen or it does not say.
  struct Size {
    int rows = 0;
    int cols = 0;
  };
  Size GetSize() const;
  // The screen now covers rows 1 to `rows` of the terminal: an end by a signal leaves the
  // cursor below them.
  void NoteDrawnRows(int rows);

  // A key if one is waiting; never waits. An escape sequence (a function or cursor key)
  // arrives as one key, 27.
  std::optional<int> ReadKey();

  // Starts a tone of `frequency` Hz lasting `seconds`: the console's beeper where the
  // terminal is a Linux console that lets the program use it, else the terminal's bell
  // once; nothing without a terminal. Does not wait.
  void StartTone(int frequency, double seconds);

  // Puts the terminal's modes back and the signal handlers as they were. Safe to repeat.
  void Restore();

 private:
  bool screen_ = false;
  bool keyboard_ = false;
  bool raw_ = false;
  bool console_beeper_ = true;  // until the console refuses
  std::deque<int> keys_;
};

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_TERMINAL_POSIX_H_
