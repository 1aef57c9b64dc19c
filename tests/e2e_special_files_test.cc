// The built program on a board where a file is no regular file, or stays locked for good:
// each run ends by itself, with its report, and leaves the board's data as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "nodlog_process.h"
#include "platform_lock_holder.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

namespace fs = std::filesystem;
using testing::LockHolder;
using testing::WhoBoard;

// A run that hangs is killed after this; the runs here end in well under a second.
constexpr std::chrono::seconds kHangGuard{60};

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsFifo(const fs::path& path) { return fs::status(path).type() == fs::file_type::fifo; }

// The board after a first log-on of JOHN DOE on node 1, so that Who.dat and the bulletin
// are there; for `tail` 1:OFF PCBoard has written his log-off too.
void Prepare(WhoBoard& board, const std::string& tail) {
  board.LogOn(1, 2);
  ASSERT_EQ(testing::RunProcess(board, "1:ON"), 0);
  if (tail == "1:OFF") board.LogOff(1, 2);
}

// The board prepared for `tail` with `file` removed, for something else to take its place;
// the file's host path.
fs::path PrepareWithout(WhoBoard& board, const std::string& tail, const std::string& file) {
  Prepare(board, tail);
  fs::path host = board.board.Host(file);
  fs::remove(host);
  return host;
}

struct Result {
  int status = -1;
  std::string errors;  // standard error
};

Result RunNodlog(const WhoBoard& board, const std::string& tail) {
  const fs::path errors = board.root / "stderr.txt";
  const pid_t pid =
      testing::Start(board, tail, (board.root / "screen.txt").string(), 100, errors.string());
  Result r;
  r.status = testing::WaitProcess(pid, kHangGuard);
  r.errors = ReadHost(errors);
  return r;
}

// Each file either action opens, a FIFO in its place: the run ends at once with failure 75
// naming the file (a FIFO that nobody writes would hold a plain open for good), and Who.dat
// and the bulletin stay as they were.
TEST(E2eSpecialFilesTest, AFifoInPlaceOfAFileEndsTheRunAtOnceNamingIt) {
  struct Case {
    std::string file;
    std::string tail;
    std::string shown;  // the file as the report names it; empty: the run does not open it
  };
  const std::string dat = "C:\\PCB\\NODE1\\PCBoard.dat";
  const std::string sys = "C:\\PCB\\NODE1\\pcboard.sys";
  const std::vector<Case> cases = {
      {"C:\\KESTREL\\Kestrel.opt", "1:ON", "C:\\KESTREL\\Kestrel.opt"},
      {"C:\\KESTREL\\Kestrel.opt", "1:OFF", "C:\\KESTREL\\Kestrel.opt"},
      {"C:\\KESTREL\\Kestrel.cfg", "1:ON", "C:\\KESTREL\\Kestrel.cfg"},
      {"C:\\KESTREL\\Kestrel.cfg", "1:OFF", "C:\\KESTREL\\Kestrel.cfg"},
      {"C:\\KESTREL\\Kestrel.dat", "1:ON", "C:\\KESTREL\\Kestrel.dat"},
      {"C:\\KESTREL\\Kestrel.dat", "1:OFF", "C:\\KESTREL\\Kestrel.dat"},
      {"C:\\KESTREL\\Who.dat", "1:ON", "C:\\KESTREL\\Who.dat"},
      {"C:\\KESTREL\\Who.dat", "1:OFF", "C:\\KESTREL\\Who.dat"},
      {"C:\\PCB\\NODE1\\PCBOARD.DAT", "1:ON", dat},
      {"C:\\PCB\\NODE1\\PCBOARD.DAT", "1:OFF", dat},
      {"C:\\PCB\\NODE1\\PCBOARD.SYS", "1:ON", sys},
      // A log-off only tests that PCBOARD.SYS is there, a log-on does not read the caller
      // log, a log-off not the USERS file: such runs complete, leaving the FIFO alone.
      {"C:\\PCB\\NODE1\\PCBOARD.SYS", "1:OFF", ""},
      {WhoBoard::kUsersPath, "1:ON", WhoBoard::kUsersPath},
      {WhoBoard::kUsersPath, "1:OFF", ""},
      {WhoBoard::CallerLog(1), "1:ON", ""},
      {WhoBoard::CallerLog(1), "1:OFF", WhoBoard::CallerLog(1)},
      {WhoBoard::BulletinFile(1), "1:ON", WhoBoard::BulletinFile(1)},
      {WhoBoard::BulletinFile(1), "1:OFF", WhoBoard::BulletinFile(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.tail);
    WhoBoard board(1);
    const fs::path host = PrepareWithout(board, c.tail, c.file);
    ASSERT_EQ(mkfifo(host.c_str(), 0666), 0);
    const fs::path who = board.board.Host("C:\\KESTREL\\Who.dat");
    const fs::path bulletin = board.board.Host(WhoBoard::BulletinFile(1));
    const std::string who_before = IsFifo(who) ? "" : ReadHost(who);
    const std::string bulletin_before = IsFifo(bulletin) ? "" : ReadHost(bulletin);

    const Result r = RunNodlog(board, c.tail);
    EXPECT_TRUE(IsFifo(host));
    if (c.shown.empty()) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.errors, "");
      const std::string added = ReadHost(bulletin).substr(bulletin_before.size());
      EXPECT_NE(added.find(c.tail == "1:ON" ? "JOHN DOE" : "Time off : 14:50"), std::string::npos)
          << added;
      continue;
    }
    EXPECT_EQ(r.status, 75);
    EXPECT_NE(r.errors.find("Path/file access error opening: " + c.shown + " (exit 75)\n"),
              std::string::npos)
        << r.errors;
    if (!IsFifo(who)) {
      EXPECT_EQ(ReadHost(who), who_before);
    }
    if (!IsFifo(bulletin)) {
      EXPECT_EQ(ReadHost(bulletin), bulletin_before);
    }
  }
}

// A directory in place of a file. Where the run first tests that the file is there
// (Kestrel.opt, Kestrel.dat, PCBOARD.DAT, PCBOARD.SYS, the USERS file) a directory is no
// file that can be opened, so the run ends as for a missing file, its line saying that a
// directory is there; every other file is refused by name with 75, as any special file.
TEST(E2eSpecialFilesTest, ADirectoryInPlaceOfAFile) {
  struct Case {
    std::string file;
    std::string tail;
    int status;
    std::string line;  // standard error without the program's name
  };
  const std::string opt = "C:\\KESTREL\\Kestrel.opt";
  const std::string node = "node 1: ";
  const std::vector<Case> cases = {
      {opt, "1:ON", 0, "not configured: " + opt + " is a directory (exit 0)"},
      {"C:\\KESTREL\\Kestrel.dat", "1:ON", 0,
       "text file C:\\KESTREL\\Kestrel.dat is a directory (exit 0)"},
      {"C:\\PCB\\NODE1\\PCBOARD.DAT", "1:ON", 5,
       node + "C:\\PCB\\NODE1\\PCBOARD.DAT is a directory (exit 5)"},
      {"C:\\PCB\\NODE1\\PCBOARD.SYS", "1:OFF", 5,
       node + "C:\\PCB\\NODE1\\PCBOARD.SYS is a directory (exit 5)"},
      {WhoBoard::kUsersPath, "1:ON", 5,
       node + std::string(WhoBoard::kUsersPath) + " is a directory (exit 5)"},
      {"C:\\KESTREL\\Kestrel.cfg", "1:ON", 75,
       "Path/file access error opening: C:\\KESTREL\\Kestrel.cfg (exit 75)"},
      {"C:\\KESTREL\\Who.dat", "1:ON", 75,
       node + "Path/file access error opening: C:\\KESTREL\\Who.dat (exit 75)"},
      {WhoBoard::CallerLog(1), "1:OFF", 75,
       node + "Path/file access error opening: " + WhoBoard::CallerLog(1) + " (exit 75)"},
      {WhoBoard::BulletinFile(1), "1:ON", 75,
       node + "Path/file access error opening: " + WhoBoard::BulletinFile(1) + " (exit 75)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.tail);
    WhoBoard board(1);
    const fs::path host = PrepareWithout(board, c.tail, c.file);
    fs::create_directory(host);
    const fs::path who = board.board.Host("C:\\KESTREL\\Who.dat");
    const std::string who_before = fs::is_directory(who) ? "" : ReadHost(who);

    const Result r = RunNodlog(board, c.tail);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.errors, "nodlog: " + c.line + "\n");
    EXPECT_TRUE(fs::is_directory(host));
    if (!fs::is_directory(who)) {
      EXPECT_EQ(ReadHost(who), who_before);
    }
  }
}

// KESTREL.ERR is opened only to report a failure: a FIFO there leaves a run that succeeds
// alone, and ends a failing one at once, naming the log.
TEST(E2eSpecialFilesTest, AFifoInPlaceOfTheErrorLog) {
  const std::string log = WhoBoard::NodeDir(1) + "\\KESTREL.ERR";
  {
    WhoBoard board(1);
    Prepare(board, "1:ON");
    ASSERT_EQ(mkfifo(board.board.Host(log).c_str(), 0666), 0);
    const std::string bulletin_before = board.Bulletin(1);
    EXPECT_EQ(RunNodlog(board, "1:ON").status, 0);
    EXPECT_GT(board.Bulletin(1).size(), bulletin_before.size());
  }
  {
    WhoBoard board(1);
    Prepare(board, "1:ON");
    ASSERT_EQ(mkfifo(board.board.Host(log).c_str(), 0666), 0);
    const fs::path sys = board.board.Host(WhoBoard::NodeDir(1) + "\\PCBOARD.SYS");
    fs::remove(sys);
    ASSERT_EQ(mkfifo(sys.c_str(), 0666), 0);
    const std::string who_before = board.WhoDat();
    const std::string bulletin_before = board.Bulletin(1);
    const Result r = RunNodlog(board, "1:ON");
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.errors, "nodlog: node 1: Error 75 while reporting error 75 on " +
                            WhoBoard::NodeDir(1) + "\\pcboard.sys: the log " + log +
                            " could not be written (exit 255)\n");
    EXPECT_EQ(board.WhoDat(), who_before);
    EXPECT_EQ(board.Bulletin(1), bulletin_before);
  }
}

// A whole-file write lock on Who.dat that is never let go (a hung node, a backup tool): the
// run retries 40 times, as for any file held by another, then ends with 70, its report in
// KESTREL.ERR and on standard error; Who.dat and the bulletin stay as they were.
TEST(E2eSpecialFilesTest, AWhoDatLockThatIsNeverLetGoEndsAfterTheRetries) {
  for (const char* tail : {"1:ON", "1:OFF"}) {
    SCOPED_TRACE(tail);
    WhoBoard board(1);
    Prepare(board, tail);
    const std::string who_before = board.WhoDat();
    const std::string bulletin_before = board.Bulletin(1);
    LockHolder holder(board.board.Host("C:\\KESTREL\\Who.dat").string(), LockHolder::Kind::kRecord,
                      F_WRLCK, 0, 0);
    ASSERT_TRUE(holder.held());

    const Result r = RunNodlog(board, tail);
    EXPECT_EQ(r.status, 70);
    EXPECT_EQ(r.errors,
              "nodlog: node 1: Permission denied opening file : C:\\KESTREL\\Who.dat, Tried 40 "
              "Times.  Aborting. (exit 70)\n");
    const std::string stars(63, '*');
    const std::string stamp = "03-06-94 (14:35) KestrelKit v1.0";
    std::string log = stars + "\r\n" + stamp + "\r\n  ReTry #1 in 5 Seconds\r\n" + stars + "\r\n" +
                      stamp +
                      "\r\n  Permission denied opening file :\r\n  C:\\KESTREL\\Who.dat\r\n" +
                      "  C:\\KESTREL\\Who.dat\r\n\r\n";
    for (int n = 2; n <= 40; ++n) log += "  ReTry #" + std::to_string(n) + " in 5 Seconds\r\n";
    log += "  Tried 40 Times.  Aborting.\r\n";
    EXPECT_EQ(board.board.ReadFile(WhoBoard::NodeDir(1) + "\\KESTREL.ERR"), log);
    EXPECT_EQ(board.WhoDat(), who_before);
    EXPECT_EQ(board.Bulletin(1), bulletin_before);
  }
}

}  // namespace
}  // namespace nodlog
