// The error trap through the built program, with real processes and real host faults.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "binary_for_nobody.h"
#include "platform_lock_holder.h"
#include "process.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

namespace fs = std::filesystem;
using testing::LockHolder;
using testing::WhoBoard;

constexpr uid_t kNobody = 65534;

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The log with every stamp line replaced by "<stamp>" once it has the stamp's form.
std::string WithoutStamps(const std::string& log) {
  static const std::regex stamp(R"(\d\d-\d\d-\d\d \(\d\d:\d\d\) KestrelKit v1\.0)");
  return std::regex_replace(log, stamp, "<stamp>");
}

// The built program as a child process on a board: KESTREL and the drive mapping from the
// board, the working directory on drive C, the final screen dumped to a file.
class Nodlog {
 public:
  // `faketime` is the FAKETIME for libfaketime, when it is installed: by default a clock a
  // hundred times as fast, so the report's 10-second wait takes a tenth of a second.
  // `unprivileged` runs the program as user nobody when the test runs as root.
  Nodlog(const WhoBoard& board, const std::string& tail, const std::string& faketime = "+0 x100",
         bool unprivileged = false)
      : dump_(board.root / "screen.txt"),
        binary_(unprivileged && geteuid() == 0
                    ? std::make_unique<testing::BinaryForNobody>(NODLOG_BINARY)
                    : nullptr) {
    const std::string program = binary_ ? binary_->path() : std::string(NODLOG_BINARY);
    std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
    env.push_back("KESTREL_SCREEN_DUMP=" + dump_.string());
    env.push_back("TZ=UTC");
    if (!faketime.empty()) {
      for (std::string& e : testing::FakedClock(faketime)) env.push_back(std::move(e));
      faked_ = true;
    }
    pid_ = testing::StartProcess({program, tail}, env, board.board.DriveC().string(), "", nullptr,
                                 unprivileged && geteuid() == 0 ? static_cast<int>(kNobody) : -1);
  }
  ~Nodlog() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Nodlog(const Nodlog&) = delete;
  Nodlog& operator=(const Nodlog&) = delete;

  // The exit status; -1 when the program was killed after `limit`.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(120)) {
    if (!status_) status_ = testing::WaitProcess(pid_, limit);
    return *status_;
  }
  bool Running() {
    if (status_) return false;
    int w = 0;
    if (waitpid(pid_, &w, WNOHANG) == pid_) {
      status_ = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
      return false;
    }
    return true;
  }
  bool faked() const { return faked_; }
  std::string Screen() const { return ReadHost(dump_); }

 private:
  fs::path dump_;
  std::unique_ptr<testing::BinaryForNobody> binary_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool faked_ = false;
};

// True when user nobody can open `path` for writing.
bool NobodyCanWrite(const fs::path& path) {
  return testing::RunUnprivileged([&] {
           int fd = open(path.c_str(), O_WRONLY);
           if (fd < 0) return 0;
           close(fd);
           return 1;
         }) == 1;
}

// Every directory of the board open to everyone, every file readable and writable, so the
// program can run as an unprivileged user on it.
void OpenToEveryone(const WhoBoard& board) {
  fs::permissions(board.root, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(board.root)) {
    fs::permissions(entry.path(), entry.is_directory()
                                      ? fs::perms::all
                                      : fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::group_write |
                                            fs::perms::others_read | fs::perms::others_write);
  }
}

TEST(E2eTrapTest, LogOnWaitsOutALockOnTheUsersRecord) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  // Another node holds the caller's USERS record (record 2: bytes 400 to 799) locked.
  std::optional<LockHolder> holder;
  holder.emplace(board.board.Host(WhoBoard::kUsersPath).string(),
                 LockHolder::Kind::kOpenFileDescription, F_WRLCK, 400, 400);
  ASSERT_TRUE(holder->held());
  const fs::path log = board.board.Host("\\PCB\\NODE1\\KESTREL.ERR");

  // A faked clock ten times as fast, from a fixed moment, keeps the stamps known.
  Nodlog run(board, "1:ON", "@1994-03-06 14:30:00 x10");
  const double speed = run.faked() ? 10 : 1;
  // Held until the second retry has been announced, and a moment more: the third try
  // then finds the record free.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (ReadHost(log).find("ReTry #2") == std::string::npos && run.Running() &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(2000 / speed)));
  holder.reset();

  EXPECT_EQ(run.Wait(), 0);
  const std::string stamp = run.faked() ? "03-06-94 (14:30) KestrelKit v1.0" : "<stamp>";
  const std::string file = "  C:\\PCB\\MAIN\\USERS";
  const std::string got = run.faked() ? ReadHost(log) : WithoutStamps(ReadHost(log));
  EXPECT_EQ(got, Lines({std::string(63, '*'), stamp, "  ReTry #1 in 5 Seconds",
                        std::string(63, '*'), stamp, "  Permission denied opening file :", file,
                        file, "Security", "  ReTry #2 in 5 Seconds"}));
  EXPECT_NE(board.Bulletin(1).find("JOHN DOE"), std::string::npos);
  // The run went on: the status window shows the caller, not the retry window.
  EXPECT_EQ(run.Screen().find("Permission denied"), std::string::npos);
  EXPECT_NE(run.Screen().find("JOHN DOE"), std::string::npos);
}

// A whole-file write lock, as a program under a DOS emulator takes for a DOS lock of the
// whole file, held on each file a log-on reads: the run finds the file, retries its reads
// while the lock stands, and completes once it is gone.
TEST(E2eTrapTest, LogOnWaitsOutAWholeFileLockOnEachFileItReads) {
  const std::vector<std::string> files = {WhoBoard::kUsersPath, "C:\\PCB\\NODE1\\PCBOARD.DAT",
                                          "C:\\KESTREL\\Kestrel.opt", "C:\\KESTREL\\Kestrel.dat"};
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    WhoBoard board(1);
    board.LogOn(1, 2);
    std::optional<LockHolder> holder;
    holder.emplace(board.board.Host(file).string(), LockHolder::Kind::kOpenFileDescription, F_WRLCK,
                   0, 0);
    ASSERT_TRUE(holder->held());

    Nodlog run(board, "1:ON", "+0 x10");
    // Held until a retry has been announced in either error log.
    const auto retried = [&] {
      return (board.board.ReadFile("\\KESTREL.ERR") +
              board.board.ReadFile("\\PCB\\NODE1\\KESTREL.ERR"))
                 .find("ReTry #1") != std::string::npos;
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!retried() && run.Running() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(retried());
    holder.reset();

    EXPECT_EQ(run.Wait(), 0);
    EXPECT_NE(board.Bulletin(1).find("JOHN DOE"), std::string::npos);
  }
}

// A whole-file write lock on Who.dat covers the byte of its creation guard too. Held for a
// while, it is waited out like any other lock; never let go, the guard's attempts fail with
// 70 like any other conflict: the retries, then the abort, and Who.dat as it was.
TEST(E2eTrapTest, AWholeFileLockOnWhoDatIsRetriedAndNeverHangsTheNode) {
  for (const bool let_go : {true, false}) {
    SCOPED_TRACE(let_go ? "let go after the first retry" : "never let go");
    WhoBoard board(1);
    board.LogOn(1, 2);
    const std::string before(69, '\0');
    board.board.WriteFile("C:\\KESTREL\\Who.dat", before);
    std::optional<LockHolder> holder;
    holder.emplace(board.board.Host("C:\\KESTREL\\Who.dat").string(), LockHolder::Kind::kRecord,
                   F_WRLCK, 0, 0);
    ASSERT_TRUE(holder->held());
    const fs::path log = board.board.Host("\\PCB\\NODE1\\KESTREL.ERR");

    Nodlog run(board, "1:ON", "+0 x100");
    if (let_go) {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (ReadHost(log).find("ReTry #1") == std::string::npos && run.Running() &&
             std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      holder.reset();
      EXPECT_EQ(run.Wait(), 0);
      EXPECT_NE(board.Bulletin(1).find("JOHN DOE"), std::string::npos);
      EXPECT_EQ(board.WhoDat().substr(12, 8), "JOHN DOE");
    } else {
      EXPECT_EQ(run.Wait(), 70);
      holder.reset();
      const std::string got = ReadHost(log);
      EXPECT_NE(got.find("  Permission denied opening file :\r\n  C:\\KESTREL\\Who.dat"),
                std::string::npos)
          << got;
      EXPECT_NE(got.find("  ReTry #40 in 5 Seconds\r\n  Tried 40 Times.  Aborting."),
                std::string::npos)
          << got;
      EXPECT_EQ(board.WhoDat(), before);
      EXPECT_EQ(board.Bulletin(1).find("JOHN DOE"), std::string::npos);
    }
  }
}

// The names of a host directory's entries, in order.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each file a run opens, spelt on disk otherwise than the program names it, in a directory
// that cannot be listed: the run ends as it does for a file it cannot have, and never makes
// a second, empty file in its own spelling beside the real one.
TEST(E2eTrapTest, DirectoryThatCannotBeListedCreatesNothing) {
  struct Case {
    std::string file;     // as the board writes it
    std::string on_disk;  // its name in a spelling that only a listing finds (not all upper
                          // or all lower case)
    std::string tail;
    int status;
  };
  const std::vector<Case> cases = {
      {"C:\\KESTREL\\Kestrel.opt", "kestreL.opt", "1:ON", 0},
      {"C:\\KESTREL\\Kestrel.cfg", "kestreL.cfg", "1:ON", 75},
      {"C:\\KESTREL\\Kestrel.dat", "kestreL.dat", "1:ON", 0},
      {"C:\\KESTREL\\Who.dat", "whO.dat", "1:ON", 75},
      {"C:\\PCB\\NODE1\\PCBOARD.DAT", "PCBoard.Dat", "1:ON", 5},
      {"C:\\PCB\\NODE1\\PCBOARD.SYS", "PCBoard.Sys", "1:ON", 5},
      {WhoBoard::kUsersPath, "useRs", "1:ON", 5},
      {"C:\\PCB\\MAIN\\CALLER1", "calleR1", "1:OFF", 75},
      {WhoBoard::BulletinFile(1), "who1.blT", "1:ON", 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WhoBoard board(1);
    board.LogOn(1, 2);
    ASSERT_EQ(Nodlog(board, "1:ON").Wait(), 0);  // Who.dat and the bulletin are there
    if (c.tail == "1:OFF") board.LogOff(1, 2);
    const fs::path host = board.board.Host(c.file);
    const fs::path dir = host.parent_path();
    fs::rename(host, dir / c.on_disk);
    // The program names pcboard.dat as PCBoard writes it only when PCBOARD.SYS is the test.
    if (c.on_disk == "PCBoard.Sys") fs::rename(dir / "PCBOARD.DAT", dir / "pcboard.dat");
    OpenToEveryone(board);
    const std::vector<std::string> before = Entries(dir);
    fs::permissions(dir, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                             fs::perms::group_exec | fs::perms::others_write |
                             fs::perms::others_exec);

    Nodlog run(board, c.tail, "+0 x100", true);
    EXPECT_EQ(run.Wait(), c.status) << run.Screen();
    fs::permissions(dir, fs::perms::all);
    EXPECT_EQ(Entries(dir), before);
  }
}

TEST(E2eTrapTest, ReadOnlyOptionsFileStopsTheStartUpCheck) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  OpenToEveryone(board);
  const fs::path options = board.board.Host("C:\\KESTREL\\Kestrel.opt");
  fs::permissions(options, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root opens any file for writing, so the run drops to user nobody.
  if (NobodyCanWrite(options)) GTEST_SKIP() << "a read-only file is writable here";

  Nodlog run(board, "1:ON", "+0 x100", true);
  ASSERT_EQ(run.Wait(), 75);
  // The node's record is not read at the start-up: the log is at the root of drive C.
  EXPECT_EQ(WithoutStamps(board.board.ReadFile("\\KESTREL.ERR")),
            Lines({std::string(63, '*'), "<stamp>", "Path/file access error opening:",
                   "  C:\\KESTREL\\Kestrel.opt", "  Error Code 0:1"}));
  const std::string screen = run.Screen();
  EXPECT_NE(screen.find("Path/file access error opening:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("C:\\KESTREL\\Kestrel.opt"), std::string::npos) << screen;
}

TEST(E2eTrapTest, BulletinDirectoryThatDoesNotExist) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  fs::remove_all(board.board.Host(WhoBoard::kBulletinDir));
  Nodlog run(board, "1:ON");
  ASSERT_EQ(run.Wait(), 76);
  EXPECT_EQ(WithoutStamps(board.board.ReadFile("\\PCB\\NODE1\\KESTREL.ERR")),
            Lines({std::string(63, '*'), "<stamp>", "Path/file access error opening:",
                   "  C:\\PCB\\BLT\\Who1.BLT", "  Error Code 0:1"}));
  const std::string screen = run.Screen();
  EXPECT_NE(screen.find("Path/file access error opening:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("C:\\PCB\\BLT\\Who1.BLT"), std::string::npos) << screen;
  EXPECT_FALSE(board.board.Exists(WhoBoard::BulletinFile(1)));
}

TEST(E2eTrapTest, FullDiskWhileTheBulletinIsWritten) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  const fs::path bulletins = board.board.Host(WhoBoard::kBulletinDir);
  if (mount("nodlog-test", bulletins.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{bulletins};
  {
    // Fill it to the last byte.
    int fd = open((bulletins / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(512, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
  }

  Nodlog run(board, "1:ON");
  ASSERT_EQ(run.Wait(), 61);
  EXPECT_EQ(WithoutStamps(board.board.ReadFile("\\PCB\\NODE1\\KESTREL.ERR")),
            Lines({std::string(63, '*'), "<stamp>", "Disk full", "  Error Code 0:1"}));
  const std::string screen = run.Screen();
  EXPECT_NE(screen.find("Disk full"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Error Code 0:1"), std::string::npos) << screen;
}

}  // namespace
}  // namespace nodlog
