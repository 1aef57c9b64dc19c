/* Times whole processes for bench/time_logon.sh: runs each command RUNS times, the
   commands interleaved run by run so that they share the host's moods, without a shell
   between, standard streams on /dev/null, in the working directory; prints, one line for
   each command, its median CPU time (user + system of the child, as the kernel accounts
   it) and its median wall time, in microseconds. CPU time is the figure to compare: on a
   loaded machine the wait for a core is in both wall times and pulls their ratio to 1.

   Usage: time_runs RUNS -- COMMAND ARGS... [-- COMMAND ARGS...]... */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

enum { kMostCommands = 16 };

static int Compare(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const int runs = atoi(argv[1]);
  char** commands[kMostCommands];
  int n = 0;
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "--") != 0) continue;
    if (n == kMostCommands) return 2;
    argv[i] = NULL;
    commands[n++] = &argv[i + 1];
  }
  if (runs < 1 || n == 0) return 2;
  double* times = malloc(sizeof(double) * (size_t)runs * (size_t)n);
  double* cpu = malloc(sizeof(double) * (size_t)runs * (size_t)n);
  if (times == NULL || cpu == NULL) return 1;
  posix_spawn_file_actions_t streams;
  posix_spawn_file_actions_init(&streams);
  for (int fd = 0; fd < 3; ++fd) {
    posix_spawn_file_actions_addopen(&streams, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  for (int r = 0; r < runs; ++r) {
    for (int c = 0; c < n; ++c) {
      struct timespec start, end;
      pid_t pid;
      int status;
      struct rusage usage;
      clock_gettime(CLOCK_MONOTONIC, &start);
      if (posix_spawn(&pid, commands[c][0], &streams, NULL, commands[c], environ) != 0 ||
          wait4(pid, &status, 0, &usage) != pid) {
        fprintf(stderr, "time_runs: cannot run %s\n", commands[c][0]);
        return 1;
      }
      clock_gettime(CLOCK_MONOTONIC, &end);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "time_runs: %s failed\n", commands[c][0]);
        return 1;
      }
      cpu[c * runs + r] = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
                          (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
      times[c * runs + r] =
          (double)(end.tv_sec - start.tv_sec) * 1e6 + (double)(end.tv_nsec - start.tv_nsec) / 1e3;
    }
  }
  for (int c = 0; c < n; ++c) {
    qsort(times + c * runs, (size_t)runs, sizeof(double), Compare);
    qsort(cpu + c * runs, (size_t)runs, sizeof(double), Compare);
    printf("%.1f %.1f\n", cpu[c * runs + runs / 2], times[c * runs + runs / 2]);
  }
  return 0;
}
