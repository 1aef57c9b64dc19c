#include "platform/terminal_posix.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iterator>

namespace nodlog {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};
constexpr char kSgrReset[] = "\x1b[0m";

// What the signal handler needs to put the terminal back. Process-wide because a signal
// handler can reach nothing else. The handler reads only the flags and `modes`, which is
// written before `raw` says it holds the modes to put back.
struct SavedTerminal {
  termios modes;
  volatile sig_atomic_t raw = 0;
  volatile sig_atomic_t screen = 0;
  volatile sig_atomic_t drawn_rows = 0;  // rows of the terminal the screen covers
  volatile sig_atomic_t ended = 0;       // the end's restore has been done
  struct sigaction previous[std::size(kSignals)];
  bool installed[std::size(kSignals)] = {};
  std::terminate_handler previous_terminate = nullptr;
};
SavedTerminal saved_terminal;

// Puts the modes back and, when the screen was drawn, resets the colours and leaves the
// cursor at the start of the line below it (scrolling when the screen fills the terminal).
// Async-signal-safe: only tcsetattr and write, on a buffer of its own.
void RestoreAtAbnormalEnd() {
  if (saved_terminal.ended) {
    return;
  }
  saved_terminal.ended = 1;
  if (saved_terminal.raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
  }
  if (!saved_terminal.screen) {
    return;
  }
  char out[32];
  size_t n = 0;
  for (const char* p = kSgrReset; *p; ++p) {
    out[n++] = *p;
  }
  const int rows = saved_terminal.drawn_rows;
  if (rows > 0) {
    // CSI rows ; 1 H, then CR LF.
    out[n++] = '\x1b';
    out[n++] = '[';
    char digits[8];
    size_t d = 0;
    for (int r = rows; r > 0 && d < sizeof digits; r /= 10) {
      digits[d++] = static_cast<char>('0' + r % 10);
    }
    while (d > 0) {
      out[n++] = digits[--d];
    }
    for (const char* p = ";1H\r\n"; *p; ++p) {
      out[n++] = *p;
    }
  }
  (void)!write(STDOUT_FILENO, out, n);
}

void RestoreOnSignal(int sig) {
  RestoreAtAbnormalEnd();
  signal(sig, SIG_DFL);
  raise(sig);
}

void RestoreOnTerminate() {
  RestoreAtAbnormalEnd();
  if (saved_terminal.previous_terminate) {
    saved_terminal.previous_terminate();
  }
  std::abort();
}

}  // namespace

PosixTerminal::PosixTerminal() {
  screen_ = isatty(STDOUT_FILENO) == 1;
  keyboard_ = isatty(STDIN_FILENO) == 1;
  saved_terminal.screen = screen_ ? 1 : 0;
  saved_terminal.raw = 0;
  saved_terminal.drawn_rows = 0;
  saved_terminal.ended = 0;
  saved_terminal.previous_terminate = std::set_terminate(RestoreOnTerminate);
  // The handlers come first, so that no signal finds the terminal raw without them. Without
  // a terminal they would have nothing to put back: none is set, and every signal keeps the
  // disposition the program was started with (an ignored one stays ignored throughout).
  struct sigaction action {};
  action.sa_handler = RestoreOnSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; (screen_ || keyboard_) && i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &saved_terminal.previous[i]);
    // A signal the parent set to be ignored (nohup) stays ignored.
    if (saved_terminal.previous[i].sa_handler == SIG_IGN) {
      continue;
    }
    saved_terminal.installed[i] = sigaction(kSignals[i], &action, nullptr) == 0;
  }

  if (keyboard_ && tcgetattr(STDIN_FILENO, &saved_terminal.modes) == 0) {
    termios raw = saved_terminal.modes;
    // Keys one by one, unechoed, CR as typed; reads return at once. Ctrl-C still ends the
    // program (through the handler above); Ctrl-Z is an ordinary key, so that the program
    // is never stopped with the terminal in raw mode.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    // The saved modes are complete before the handler may read them.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    saved_terminal.raw = 1;  // before the change, so that a signal at once restores
    raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    saved_terminal.raw = raw_ ? 1 : 0;
  }
}

PosixTerminal::~PosixTerminal() { Restore(); }

void PosixTerminal::Restore() {
  // The modes go back before the handlers, so that no signal ends the program in between
  // with the terminal raw.
  if (raw_) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_terminal.modes);
    raw_ = false;
    saved_terminal.raw = 0;
  }
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (!saved_terminal.installed[i]) {
      continue;
    }
    sigaction(kSignals[i], &saved_terminal.previous[i], nullptr);
    saved_terminal.installed[i] = false;
  }
  if (saved_terminal.previous_terminate) {
    std::set_terminate(saved_terminal.previous_terminate);
    saved_terminal.previous_terminate = nullptr;
  }
}

PosixTerminal::Size PosixTerminal::GetSize() const {
  winsize ws{};
  if (!screen_ || ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) {
    return {};
  }
  return {ws.ws_row, ws.ws_col};
}

void PosixTerminal::NoteDrawnRows(int rows) { saved_terminal.drawn_rows = rows; }

void PosixTerminal::Write(std::string_view bytes) {
  if (!screen_) {
    return;
  }
  while (!bytes.empty()) {
    ssize_t w = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) {
      continue;
    }
    if (w <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(w));
  }
}

std::optional<int> PosixTerminal::ReadKey() {
  if (keys_.empty() && raw_) {
    unsigned char buf[64];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    for (ssize_t i = 0; i < n; ++i) {
      keys_.push_back(buf[i]);
      if (buf[i] != 0x1B || i + 1 >= n || (buf[i + 1] != '[' && buf[i + 1] != 'O')) {
        continue;
      }
      // ESC [ or ESC O, parameters, then a final byte 0x40-0x7E: one key.
      i += 2;
      while (i < n && !(buf[i] >= 0x40 && buf[i] <= 0x7E)) {
        ++i;
      }
    }
  }
  if (keys_.empty()) {
    return std::nullopt;
  }
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void PosixTerminal::StartTone(int frequency, double seconds) {
  if (!screen_ || seconds <= 0) {
    return;
  }
#ifdef __linux__
  if (console_beeper_ && frequency > 0) {
    // KDMKTONE: duration in milliseconds (high half), period in timer clocks (low half).
    // Rounded to the nearest millisecond (seconds > 0 here); no libm for one call.
    const double exact_ms = seconds * 1000 < 0xFFFF ? seconds * 1000 : 0xFFFF;
    long ms = static_cast<long>(exact_ms);
    if (exact_ms - static_cast<double>(ms) >= 0.5) {
      ++ms;
    }
    long period = 1193180L / frequency;
    if (ms > 0xFFFF) {
      ms = 0xFFFF;
    }
    if (period > 0 && period <= 0xFFFF) {
      if (ioctl(STDOUT_FILENO, KDMKTONE, static_cast<unsigned long>((ms << 16) | period)) == 0) {
        return;
      }
      console_beeper_ = false;  // not a console, or not ours to sound
    }
  }
#endif
  Write("\a");
}

}  // namespace nodlog
