#ifndef NODLOG_TESTS_NODLOG_PROCESS_H_
#define NODLOG_TESTS_NODLOG_PROCESS_H_

// The built program run as a process, as PCBoard runs it, on a board of the board builder.

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "who_board_fixture.h"

namespace nodlog::testing {

inline constexpr const char* kFakeTimeLib = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// Starts the program on the board with `argument`; returns its process id. Where libfaketime
// is installed the clock starts at 03-06-1994 14:35:00 (day 65).
// `speed` > 1 runs the faked clock that much faster, so the program's waits pass quickly.
// Standard error goes to the host file `errors` when one is given, else to /dev/null. With
// `terminal` the program runs on a pseudo-terminal of 80x25 whose master end is stored there.
inline pid_t Start(const WhoBoard& b, const std::string& argument, const std::string& dump = "",
                   int speed = 1, const std::string& errors = "", int* terminal = nullptr) {
  std::vector<std::string> env = b.board.Environment("C:\\KESTREL");
  env.push_back("PATH=/usr/bin:/bin");
  if (!dump.empty()) env.push_back("KESTREL_SCREEN_DUMP=" + dump);
  if (terminal) env.push_back("TERM=xterm");
  if (std::filesystem::exists(kFakeTimeLib)) {
    env.push_back(std::string("LD_PRELOAD=") + kFakeTimeLib);
    std::string faketime = "FAKETIME=@1994-03-06 14:35:00";
    if (speed > 1) faketime += " x" + std::to_string(speed);
    env.push_back(faketime);
    env.push_back("FAKETIME_NO_CACHE=1");
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string binary = NODLOG_BINARY;
  std::string arg = argument;
  char* argv[] = {binary.data(), arg.data(), nullptr};
  const std::string cwd = b.board.DriveC().string();

  winsize size{25, 80, 0, 0};
  pid_t pid = terminal ? forkpty(terminal, nullptr, nullptr, &size) : fork();
  if (pid == 0 && !terminal) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errors.empty() ? null : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  }
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  return pid;
}

// The exit status of the process, or -1 when it did not exit normally.
inline int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
