/* The file work of one log-on or log-off, with plain POSIX calls on host paths already
   found: the floor bench/time_logon.sh compares the program with. Reads what a run reads
   (the options, the node's record, the four messages of the status window, the node's
   Who.dat record under the file's guard, PCBOARD.DAT, PCBOARD.SYS, the caller's USERS
   record on a log-on, the caller log's last records on a log-off), counts the bulletin's
   lines as the program does (every CR ends a line, and every LF that does not follow a CR),
   starts it afresh on a log-on at the options' line limit, appends the run's lines and
   writes the Who.dat record back.

   Usage: logon_file_work ON|OFF OPT CFG DAT WHO PCBOARD.DAT PCBOARD.SYS USERS BULLETIN
                          CALLER-LOG [NODE [sync]]
   NODE (default 1) places the node's Who.dat record; with "sync" the record is written under
   the guard when Who.dat is shorter than it, and synced before the guard goes, as on a network
   file system. */
#define _GNU_SOURCE /* F_OFD_SETLK */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char buf[1 << 16];

/* Opens `path`, reads `n` bytes at `at`; the descriptor, or -1. */
static int OpenAndRead(const char* path, int flags, off_t at, size_t n) {
  int fd = open(path, flags | O_CLOEXEC, 0666);
  if (fd >= 0 && pread(fd, buf, n, at) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

static int ReadAndClose(const char* path, off_t at, size_t n) {
  int fd = OpenAndRead(path, O_RDONLY, at, n);
  if (fd < 0) return -1;
  close(fd);
  return 0;
}

/* Takes or gives back the guard lock of Who.dat, far beyond its records. */
static int Guard(int fd, short type, int cmd) {
  struct flock fl;
  memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)1 << 40;
  fl.l_len = 1;
  return fcntl(fd, cmd, &fl);
}

int main(int argc, char** argv) {
  if (argc < 11 || argc > 13) return 2;
  const int log_on = strcmp(argv[1], "ON") == 0;
  const char *opt = argv[2], *cfg = argv[3], *dat = argv[4], *who = argv[5];
  const char *pcboard_dat = argv[6], *pcboard_sys = argv[7], *users = argv[8];
  const char *bulletin = argv[9], *caller_log = argv[10];
  const off_t record = 69 * (off_t)(argc > 11 ? atoi(argv[11]) - 1 : 0);
  const int sync = argc > 12 && strcmp(argv[12], "sync") == 0;

  if (ReadAndClose(opt, 0, 285) != 0) return 1;
  /* The bulletin's line limit: bytes 27-28 of Kestrel.opt, little-endian. */
  const long max_lines = (long)(short)((unsigned char)buf[27] | (unsigned char)buf[28] << 8);
  if (ReadAndClose(cfg, 0, 87) != 0) return 1;
  int messages = OpenAndRead(dat, O_RDONLY, 0, 70);
  if (messages < 0) return 1;
  for (int m = 1; m <= 4; ++m) pread(messages, buf, 70, 70 * (off_t)(140 + m));

  int who_file = open(who, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (who_file < 0 || Guard(who_file, F_WRLCK, F_OFD_SETLKW) != 0) return 1;
  struct stat st;
  fstat(who_file, &st);
  if (sync) {
    if (st.st_size < record + 69) pwrite(who_file, buf, 69, record);
    fdatasync(who_file);
  }
  Guard(who_file, F_UNLCK, F_OFD_SETLK);
  pread(who_file, buf, 69, record);
  time_t now = time(NULL);
  struct tm local;
  localtime_r(&now, &local);

  if (ReadAndClose(pcboard_dat, 0, 4096) != 0 || ReadAndClose(pcboard_sys, 0, 128) != 0) return 1;
  if (log_on) {
    if (ReadAndClose(users, 400, 400) != 0) return 1;
  } else {
    int log = open(caller_log, O_RDONLY | O_CLOEXEC);
    if (log < 0 || fstat(log, &st) != 0) return 1;
    pread(log, buf, 3 * 64, st.st_size >= 3 * 64 ? st.st_size - 3 * 64 : 0);
    close(log);
  }

  int out = open(bulletin, O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (out < 0) return 1;
  long lines = 0;
  int after_cr = 0;
  ssize_t got;
  for (off_t at = 0; (got = pread(out, buf, sizeof buf, at)) > 0; at += got) {
    const char* end = buf + got;
    for (const char* p = buf; (p = memchr(p, '\r', (size_t)(end - p))) != NULL; ++p) ++lines;
    for (const char* p = buf; (p = memchr(p, '\n', (size_t)(end - p))) != NULL; ++p) {
      if (!(p == buf ? after_cr : p[-1] == '\r')) ++lines;
    }
    after_cr = end[-1] == '\r';
  }
  if (log_on && max_lines <= lines && ftruncate(out, 0) != 0) return 1;
  static const char kLogOn[] =
      "@X0B\263@X0F JOHN DOE                 SPRINGFIELD, IL          14:35   14400   20 "
      "@POS:79@@X01\263@CLREOL@\r\n";
  static const char kLogOff[] =
      "@X0B\263@X0F                 Time Off: 14:50     Minutes Used:  15"
      "@POS:79@@X01\263@CLREOL@\r\n@X0B\263@X04----@POS:79@@X01\263@CLREOL@\r\n";
  if (log_on) {
    write(out, kLogOn, sizeof kLogOn - 1);
  } else {
    write(out, kLogOff, sizeof kLogOff - 1);
  }
  close(out);
  pwrite(who_file, buf, 69, record);
  close(who_file);
  close(messages);
  return lines < 0;
}
