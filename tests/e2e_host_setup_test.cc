// The built programs on a host set up wrong: a read-only disk, a file-size limit, a drive
// without its mapping. Each run says so at once and leaves the board's data as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nodlog_process.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::WhoBoard;

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Result {
  int status = -1;
  std::string errors;  // standard error
};

// Runs nodlog on the board, its clock a hundred times as fast (the report's wait passes in a
// tenth of a second), with the file-size limit `size_limit` in bytes when it is above 0.
Result RunNodlog(const WhoBoard& board, const std::string& tail, rlim_t size_limit = 0) {
  const fs::path errors = board.root / "stderr.txt";
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  if (size_limit > 0) {
    // The child takes the limit at its fork; the test itself writes nothing meanwhile.
    const rlimit limit{size_limit, saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  const pid_t pid = testing::Start(board, tail, "", 100, errors.string());
  setrlimit(RLIMIT_FSIZE, &saved);
  Result r;
  r.status = testing::WaitProcess(pid, std::chrono::seconds(60));
  r.errors = ReadHost(errors);
  return r;
}

// A host directory bind-mounted on itself read-only for the test's time; `ok` is false
// where the test may not mount.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const fs::path& dir) : dir_(dir) {
    ok_ = mount(dir_.c_str(), dir_.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (ok_ &&
        mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      umount2(dir_.c_str(), MNT_DETACH);
      ok_ = false;
    }
  }
  ~ReadOnlyMount() {
    if (ok_) umount2(dir_.c_str(), MNT_DETACH);
  }
  ReadOnlyMount(const ReadOnlyMount&) = delete;
  ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
  bool ok() const { return ok_; }

 private:
  fs::path dir_;
  bool ok_ = false;
};

// A home directory on a read-only disk is no file another node holds: no retry, the report
// at once under 75, and the standard-error line says the disk is read-only.
TEST(E2eHostSetupTest, AReadOnlyHomeDirectoryEndsTheRunAtOnce) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  ReadOnlyMount home(board.board.Host("C:\\KESTREL"));
  if (!home.ok()) GTEST_SKIP() << "cannot mount read-only here: " << std::strerror(errno);

  const Result r = RunNodlog(board, "1:ON");
  EXPECT_EQ(r.status, 75);
  EXPECT_EQ(r.errors,
            "nodlog: Path/file access error opening: C:\\KESTREL\\Kestrel.dat: read-only file "
            "system (exit 75)\n");
  // The log lies at the root of drive C:, which can be written.
  const std::string log = board.board.ReadFile("\\KESTREL.ERR");
  EXPECT_THAT(log, HasSubstr("\r\nPath/file access error opening:\r\n  C:\\KESTREL\\Kestrel.dat\r\n"
                             "  Error Code 0:66\r\n"));
  EXPECT_THAT(log, Not(HasSubstr("ReTry")));
  EXPECT_THAT(log, Not(HasSubstr("Permission denied")));
}

// With the whole drive read-only the report itself cannot be written: the line still names
// the file the run failed on, and the log it could not write.
TEST(E2eHostSetupTest, AFailedReportStillNamesTheFirstFailure) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  ReadOnlyMount drive(board.board.DriveC());
  if (!drive.ok()) GTEST_SKIP() << "cannot mount read-only here: " << std::strerror(errno);

  const Result r = RunNodlog(board, "1:ON");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.errors,
            "nodlog: Error 75 while reporting error 75 on C:\\KESTREL\\Kestrel.dat (read-only "
            "file system): the log \\KESTREL.ERR could not be written (read-only file system) "
            "(exit 255)\n");
}

// A file-size limit below the bulletin's new length fails the write as a full disk naming
// the file, never kills the run: the report is logged, and the bulletin keeps no cut line.
TEST(E2eHostSetupTest, AFileSizeLimitIsReportedAsAFullDisk) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  ASSERT_EQ(testing::RunProcess(board, "1:ON"), 0);
  board.LogOn(1, 3, "15:00");
  const std::string bulletin = board.Bulletin(1);
  const std::string who = board.WhoDat();

  const Result r = RunNodlog(board, "1:ON", bulletin.size() + 20);
  EXPECT_EQ(r.status, 61);
  EXPECT_EQ(r.errors,
            "nodlog: node 1: Disk full, Error Code 0:1 on C:\\PCB\\BLT\\Who1.BLT: beyond the "
            "file-size limit of this process (exit 61)\n");
  EXPECT_THAT(board.board.ReadFile(WhoBoard::NodeDir(1) + "\\KESTREL.ERR"),
              HasSubstr("\r\nDisk full\r\n  Error Code 0:1\r\n"));
  EXPECT_EQ(board.Bulletin(1), bulletin);
  EXPECT_EQ(board.WhoDat(), who);
}

// Drive C: without its mapping: nodlog and kestrel say that the drive is not mapped and
// which variable maps it, never that a file is missing. nodlog's end stays the one of a
// missing package.
TEST(E2eHostSetupTest, AnUnmappedDriveIsSaidSo) {
  WhoBoard board(1);
  const std::vector<std::string> env = {"KESTREL=C:\\KESTREL", "PATH=/usr/bin:/bin"};
  const std::string unmapped = "drive C: is not mapped (set KESTREL_DRIVE_C to its host directory)";

  const testing::ProcessResult run =
      testing::RunProcess({NODLOG_BINARY, "1:ON"}, env, board.board.DriveC().string());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "nodlog: not configured: C:\\KESTREL\\Kestrel.opt: " + unmapped + " (exit 0)\n");

  for (const char* command : {"who", "callers"}) {
    const testing::ProcessResult r =
        testing::RunProcess({KESTREL_BINARY, command}, env, board.root.string());
    EXPECT_NE(r.status, 0) << command;
    EXPECT_EQ(r.err,
              std::string("kestrel ") + command + ": C:\\KESTREL\\Kestrel.cfg: " + unmapped + "\n");
  }
  const testing::ProcessResult check =
      testing::RunProcess({KESTREL_BINARY, "check"}, env, board.root.string());
  EXPECT_NE(check.status, 0);
  EXPECT_THAT(check.out, HasSubstr("FAIL  Kestrel.opt C:\\KESTREL\\Kestrel.opt: " + unmapped));
}

}  // namespace
}  // namespace nodlog
