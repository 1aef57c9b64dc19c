#ifndef NODLOG_TESTS_PROCESS_H_
#define NODLOG_TESTS_PROCESS_H_

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace nodlog::testing {

// The environment entries that put a built program on libfaketime's clock: `faketime` is the
// FAKETIME value ("@1994-03-06 14:35:00", "+0 x100", ...).
inline std::vector<std::string> FakedClock(const std::string& faketime) {
  return {"LD_PRELOAD=" NODLOG_FAKETIME_LIBRARY, "FAKETIME=" + faketime, "FAKETIME_NO_CACHE=1"};
}

// The argument and environment arrays of an exec, built before the fork: the child of a
// test that runs threads must not allocate (another thread may hold the allocator's lock at
// the fork, and the child would wait for it for good).
class ExecArgs {
 public:
  ExecArgs(const std::vector<std::string>& argv, const std::vector<std::string>& env)
      : argv_(argv), env_(env) {
    for (std::string& a : argv_) args_.push_back(a.data());
    args_.push_back(nullptr);
    for (std::string& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  char* const* args() const { return args_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> argv_, env_;
  std::vector<char*> args_, envp_;
};

// In a child after fork, its standard descriptors set: closes every other descriptor (nothing
// of the test's, such as a lock holder's pipe, stays open in the program), takes the user and
// group `run_as_uid` when that is not -1 (a root test only), enters `working_dir` and runs
// `exec` with exactly its environment. Allocates nothing. Never returns: 125, 126 or 127 when
// a step fails.
[[noreturn]] inline void ExecChild(const ExecArgs& exec, const std::string& working_dir,
                                   int run_as_uid = -1) {
  close_range(3, ~0U, 0);
  if (run_as_uid >= 0 &&
      (setgroups(0, nullptr) != 0 || setgid(run_as_uid) != 0 || setuid(run_as_uid) != 0)) {
    _exit(125);
  }
  if (chdir(working_dir.c_str()) != 0) _exit(126);
  execve(exec.args()[0], exec.args(), exec.envp());
  _exit(127);
}

// Starts `argv` (as ExecChild) and returns its process id without waiting. Its standard input
// and output are /dev/null, its standard error the host file `errors` (made afresh) or
// /dev/null. With `terminal` it runs instead on a new pseudo-terminal of 80x25, whose master
// end is stored there.
inline pid_t StartProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& working_dir, const std::string& errors = "",
                          int* terminal = nullptr, int run_as_uid = -1) {
  winsize size{25, 80, 0, 0};
  const ExecArgs exec(argv, env);
  const pid_t pid = terminal ? forkpty(terminal, nullptr, nullptr, &size) : fork();
  if (pid == 0) {
    if (!terminal) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(errors.empty() ? null : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    }
    ExecChild(exec, working_dir, run_as_uid);
  }
  return pid;
}

// Waits for `pid` to end: its exit status, or -1 when it did not exit normally. When it runs
// longer than `limit` it is killed (and -1 returned).
inline int WaitProcess(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(120)) {
  if (pid <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  int w = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &w, WNOHANG);
    if (r == pid) return WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

struct ProcessResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs `argv` with exactly the environment `env` in `working_dir`, feeding `input` on its
// standard input, and collects what it writes. With `run_as_uid` (a root test only) the
// child runs as that user and group.
inline ProcessResult RunProcess(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env,
                                const std::string& working_dir = ".", const std::string& input = "",
                                int run_as_uid = -1) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const ExecArgs exec(argv, env);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    ExecChild(exec, working_dir, run_as_uid);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // The inputs here are small: written whole before the outputs are read.
  (void)!write(in_pipe[1], input.data(), input.size());
  close(in_pipe[1]);
  ProcessResult r;
  char buf[4096];
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  return r;
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_PROCESS_H_
