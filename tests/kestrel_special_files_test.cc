// kestrel on a board where a file is no regular file, or Who.dat stays locked: every command
// ends by itself with one line that names the file and what is wrong with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nodlog_process.h"
#include "platform_lock_holder.h"
#include "process.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

namespace fs = std::filesystem;
using testing::LockHolder;
using testing::ProcessResult;
using testing::WhoBoard;

// kestrel in the board's root, on a clock ten times as fast (its waits pass quickly).
ProcessResult Kestrel(const WhoBoard& board, std::vector<std::string> args) {
  args.insert(args.begin(), KESTREL_BINARY);
  std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
  for (std::string& e : testing::FakedClock("@1994-03-06 15:00:00 x10")) env.push_back(e);
  return testing::RunProcess(args, env, board.root.string());
}

// A board after JOHN DOE's log-on on node 1: Who.dat, the bulletin and the caller log there.
void Prepare(WhoBoard& board) {
  board.LogOn(1, 2);
  ASSERT_EQ(testing::RunProcess(board, "1:ON"), 0);
}

// Each command on each file it reads, a FIFO in the file's place (a plain open of it would
// wait for good): exit 1 and the line that names the file and says it is a FIFO. In `said`,
// "@" stands for the file's host path.
TEST(KestrelSpecialFilesTest, AFifoInPlaceOfAFileIsNamedAndRefused) {
  struct Case {
    std::string file;
    std::vector<std::string> args;
    std::string said;
  };
  const std::string cfg = "C:\\KESTREL\\Kestrel.cfg";
  const std::string opt = "C:\\KESTREL\\Kestrel.opt";
  const std::string who = "C:\\KESTREL\\Who.dat";
  const std::string dat = WhoBoard::NodeDir(1) + "\\PCBOARD.DAT";
  const std::string sys = WhoBoard::NodeDir(1) + "\\PCBOARD.SYS";
  const std::string log = WhoBoard::CallerLog(1);
  const std::string blt = WhoBoard::BulletinFile(1);
  const std::string fifo = " is a FIFO, not a regular file";
  const std::string ends = fifo + ": nodlog ends with failure 75 (path/file access error)\n";
  const std::vector<Case> cases = {
      {cfg, {"who"}, "kestrel who: C:\\KESTREL\\Kestrel.cfg: is a FIFO, not a regular file\n"},
      {cfg,
       {"who", "--clear", "1", "--force"},
       "kestrel who: C:\\KESTREL\\Kestrel.cfg: is a FIFO, not a regular file\n"},
      {cfg,
       {"callers"},
       "kestrel callers: C:\\KESTREL\\Kestrel.cfg: is a FIFO, not a regular file\n"},
      {cfg, {"stats"}, "kestrel stats: C:\\KESTREL\\Kestrel.cfg: is a FIFO, not a regular file\n"},
      {cfg, {"check"}, "  FAIL  Kestrel.cfg C:\\KESTREL\\Kestrel.cfg (@)" + ends},
      {cfg, {"dump", "KESTREL"}, "kestrel dump: @: is a FIFO, not a regular file\n"},
      {opt, {"check"}, "  FAIL  Kestrel.opt C:\\KESTREL\\Kestrel.opt (@)" + ends},
      {opt,
       {"show", "--node", "1"},
       "kestrel show: C:\\KESTREL\\Kestrel.opt: is a FIFO, not a regular file\n"},
      {"C:\\KESTREL\\Kestrel.dat", {"dump", "KESTREL"}, "kestrel dump: @:" + fifo + "\n"},
      {who, {"who"}, "kestrel who: C:\\KESTREL\\Who.dat: is a FIFO, not a regular file\n"},
      {who,
       {"who", "--clear", "1", "--force"},
       "kestrel who: C:\\KESTREL\\Who.dat: is a FIFO, not a regular file\n"},
      {who,
       {"check"},
       "  FAIL  Who.dat C:\\KESTREL\\Who.dat (@) cannot be written: it is a FIFO, not a regular "
       "file; every run reads and writes its node's record\n"},
      {dat, {"check"}, "  FAIL  PCBOARD.DAT C:\\PCB\\NODE1\\pcboard.dat (@)" + ends},
      {dat,
       {"callers"},
       "kestrel callers: node 1: PCBOARD.DAT C:\\PCB\\NODE1\\pcboard.dat (@)" + fifo + "\n"},
      {sys, {"check"}, "  FAIL  PCBOARD.SYS C:\\PCB\\NODE1\\pcboard.sys (@)" + ends},
      {log, {"callers"}, "kestrel callers: node 1: caller log " + log + " (@)" + fifo + "\n"},
      {log, {"stats"}, "kestrel stats: node 1: caller log " + log + " (@)" + fifo + "\n"},
      {blt,
       {"show", "--node", "1"},
       "kestrel show: " + blt + " (@): is a FIFO, not a regular file\n"},
      {blt, {"show", blt}, "kestrel show: " + blt + " (@): is a FIFO, not a regular file\n"},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& a : c.args) command += " " + a;
    SCOPED_TRACE(c.file + ":" + command);
    WhoBoard board(1);
    Prepare(board);
    const fs::path host = board.board.Host(c.file);
    fs::remove(host);
    ASSERT_EQ(mkfifo(host.c_str(), 0666), 0);
    std::vector<std::string> args = c.args;
    if (args[0] == "dump") args[1] = board.board.Host("C:\\KESTREL").string();

    const ProcessResult r = Kestrel(board, args);
    EXPECT_EQ(r.status, 1);
    std::string said = c.said;
    if (const size_t at = said.find('@'); at != std::string::npos) {
      said.replace(at, 1, host.string());
    }
    EXPECT_NE((r.out + r.err).find(said), std::string::npos) << said << "\nin\n" << r.out << r.err;
  }
}

// A file another process holds is said as held, with the holder's process where the host
// tells it (a process's record lock and a flock, not an open file description's lock), and
// never as missing, empty or free: exit 1 and one line.
TEST(KestrelSpecialFilesTest, ALockedFileIsNeverMissingEmptyOrFree) {
  struct Case {
    std::string file;
    LockHolder::Kind kind;
    std::vector<std::string> args;
    std::string said;  // "@" stands for the lock and its holder
  };
  const std::vector<Case> cases = {
      {"C:\\KESTREL\\Kestrel.cfg",
       LockHolder::Kind::kRecord,
       {"callers"},
       "kestrel callers: C:\\KESTREL\\Kestrel.cfg: locked by another process (@)\n"},
      {"C:\\KESTREL\\Kestrel.cfg",
       LockHolder::Kind::kFlock,
       {"stats"},
       "kestrel stats: C:\\KESTREL\\Kestrel.cfg: locked by another process (@)\n"},
      {"C:\\KESTREL\\Kestrel.cfg",
       LockHolder::Kind::kRecord,
       {"who"},
       "kestrel who: C:\\KESTREL\\Kestrel.cfg: locked by another process (@)\n"},
      {"C:\\PCB\\NODE1\\PCBOARD.DAT",
       LockHolder::Kind::kRecord,
       {"callers"},
       "kestrel callers: node 1: PCBOARD.DAT C:\\PCB\\NODE1\\pcboard.dat (*) locked by another "
       "process (@)\n"},
      {"C:\\KESTREL\\Kestrel.opt",
       LockHolder::Kind::kRecord,
       {"show", "--node", "1"},
       "kestrel show: C:\\KESTREL\\Kestrel.opt: locked by another process (@)\n"},
      {"C:\\KESTREL\\Who.dat",
       LockHolder::Kind::kFlock,
       {"who"},
       "kestrel who: C:\\KESTREL\\Who.dat: locked by another process (@)\n"},
      {"C:\\KESTREL\\Who.dat",
       LockHolder::Kind::kOpenFileDescription,
       {"who", "--json"},
       "kestrel who: C:\\KESTREL\\Who.dat: locked by another process (a write lock from byte "
       "0)\n"},
      {"C:\\KESTREL\\Who.dat",
       LockHolder::Kind::kFlock,
       {"who", "--clear", "1", "--force"},
       "kestrel who: C:\\KESTREL\\Who.dat: locked by another process (@), still after 5 "
       "seconds; node 1's record is left as it is\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.args[0]);
    WhoBoard board(1);
    Prepare(board);
    const std::string before = board.WhoDat();
    const std::filesystem::path host = board.board.Host(c.file);
    LockHolder holder(host.string(), c.kind, F_WRLCK);
    ASSERT_TRUE(holder.held());
    const ProcessResult r = Kestrel(board, c.args);
    EXPECT_EQ(r.status, 1);
    std::string said = c.said;
    if (const size_t at = said.find('@'); at != std::string::npos) {
      said.replace(at, 1,
                   (c.kind == LockHolder::Kind::kFlock ? std::string("an exclusive flock")
                                                       : std::string("a write lock from byte 0")) +
                       ", process " + std::to_string(holder.pid()));
    }
    if (const size_t at = said.find('*'); at != std::string::npos) {
      said.replace(at, 1, host.string());
    }
    EXPECT_EQ(r.err, said);
    EXPECT_EQ(board.WhoDat(), before);
  }
}

// A lock on Who.dat that is never let go: --clear keeps trying for a bounded while, then
// names the file and the lock and leaves the record as it is.
TEST(KestrelSpecialFilesTest, ClearGivesUpOnAWhoDatThatStaysLocked) {
  struct Case {
    int64_t start;
    int64_t length;
    std::string lock;
  };
  const std::vector<Case> cases = {
      {0, 0, "a write lock from byte 0"},
      {int64_t{1} << 40, 1, "a lock on its guard byte 1099511627776"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lock);
    WhoBoard board(1);
    Prepare(board);
    const std::string before = board.WhoDat();
    LockHolder holder(board.board.Host("C:\\KESTREL\\Who.dat").string(),
                      LockHolder::Kind::kOpenFileDescription, F_WRLCK, c.start, c.length);
    ASSERT_TRUE(holder.held());

    const ProcessResult r = Kestrel(board, {"who", "--clear", "1", "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kestrel who: C:\\KESTREL\\Who.dat: locked by another process (" + c.lock +
                         "), still after 5 seconds; node 1's record is left as it is\n");
    EXPECT_EQ(board.WhoDat(), before);
  }
}

}  // namespace
}  // namespace nodlog
