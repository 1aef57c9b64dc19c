/* The smallest yardstick of bench/time_logon.sh: a static program that opens one file and
   ends, what any run of any program costs the host. */
#include <fcntl.h>
#include <unistd.h>

int main(void) {
  int fd = open("/etc/hostname", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd >= 0 ? 0 : 1;
}
