#ifndef NODLOG_TESTS_NODLOG_PROCESS_H_
#define NODLOG_TESTS_NODLOG_PROCESS_H_

// The built program run as a process, as PCBoard runs it, on a board of the board builder.

#include <signal.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "process.h"
#include "who_board_fixture.h"

namespace nodlog::testing {

// Starts the program on the board with `argument`; returns its process id. The faked clock
// starts at 03-06-1994 14:35:00 (day 65); `speed` > 1 runs it that much faster, so the
// program's waits pass quickly. Standard error goes to the host file `errors` when one is
// given, else to /dev/null. With `terminal` the program runs on a pseudo-terminal of 80x25
// whose master end is stored there.
inline pid_t Start(const WhoBoard& b, const std::string& argument, const std::string& dump = "",
                   int speed = 1, const std::string& errors = "", int* terminal = nullptr) {
  std::vector<std::string> env = b.board.Environment("C:\\KESTREL");
  env.push_back("PATH=/usr/bin:/bin");
  if (!dump.empty()) env.push_back("KESTREL_SCREEN_DUMP=" + dump);
  if (terminal) env.push_back("TERM=xterm");
  std::string faketime = "@1994-03-06 14:35:00";
  if (speed > 1) faketime += " x" + std::to_string(speed);
  for (std::string& e : FakedClock(faketime)) env.push_back(std::move(e));
  return StartProcess({NODLOG_BINARY, argument}, env, b.board.DriveC().string(), errors, terminal);
}

// The exit status of the process, or -1 when it did not exit normally.
inline int Wait(pid_t pid) { return WaitProcess(pid); }

// Kills the process (SIGKILL) and waits for it. A process killed under libfaketime leaves
// its shared clock behind, named by its process id; it goes too, or the next process that
// gets the same id cannot start.
inline void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  Wait(pid);
  const std::string id = std::to_string(pid);
  std::error_code ec;
  std::filesystem::remove("/dev/shm/faketime_shm_" + id, ec);
  std::filesystem::remove("/dev/shm/sem.faketime_sem_" + id, ec);
}

inline int RunProcess(const WhoBoard& b, const std::string& argument, const std::string& dump = "",
                      int speed = 1) {
  return Wait(Start(b, argument, dump, speed));
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_NODLOG_PROCESS_H_
