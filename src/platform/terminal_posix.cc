#include "platform/terminal_posix.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/kd.h>
#endif

#include <cerrno>
#include <cmath>
#include <iterator>

namespace nodlog {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr char kSgrReset[] = "\x1b[0m";

// What the signal handler needs to put the terminal back. Process-wide because a signal
// handler can reach nothing else; written only while no handler is installed.
struct SavedTerminal {
  termios modes;
  bool raw = false;
  bool screen = false;
  struct sigaction previous[std::size(kSignals)];
  bool installed[std::size(kSignals)] = {};
};
SavedTerminal saved_terminal;

void RestoreOnSignal(int sig) {
  if (saved_terminal.raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal.modes);
  }
  if (saved_terminal.screen) {
    (void)!write(STDOUT_FILENO, kSgrReset, sizeof(kSgrReset) - 1);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

PosixTerminal::PosixTerminal() {
  screen_ = isatty(STDOUT_FILENO) == 1;
  keyboard_ = isatty(STDIN_FILENO) == 1;
  saved_terminal.screen = screen_;
  saved_terminal.raw = false;
  // The handlers come first, so that no signal finds the terminal raw without them.
  struct sigaction action {};
  action.sa_handler = RestoreOnSignal;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kSignals); ++i) {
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
    saved_terminal.raw = true;  // before the change, so that a signal at once restores
    raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    saved_terminal.raw = raw_;
  }
}

PosixTerminal::~PosixTerminal() { Restore(); }

void PosixTerminal::Restore() {
  // The modes go back before the handlers, so that no signal ends the program in between
  // with the terminal raw.
  if (raw_) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_terminal.modes);
    raw_ = false;
    saved_terminal.raw = false;
  }
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    if (!saved_terminal.installed[i]) {
      continue;
    }
    sigaction(kSignals[i], &saved_terminal.previous[i], nullptr);
    saved_terminal.installed[i] = false;
  }
}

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
    long ms = std::lround(seconds * 1000);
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
