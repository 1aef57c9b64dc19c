#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "failure_of.h"
#include "platform/file_locks.h"
#include "platform/posix_files.h"
#include "platform_lock_holder.h"
#include "platform_temp_tree.h"

namespace nodlog {
namespace {

using testing::FailureOf;
using testing::LockHolder;
using testing::RunUnprivileged;
using testing::TempTree;

class PosixFilesTest : public ::testing::Test {
 protected:
  PosixFilesTest() : files({"KESTREL_DRIVE_C=" + tree.Path("c")}, tree.Path("c")) {
    tree.Write("c/Data/Mixed.Txt", "mixed");
    tree.Write("c/Data/Hundred.dat", std::string(100, 'x'));
    tree.MakeDir("c/Data/SubDir");
  }
  std::string Host(const std::string& relative) const { return tree.Path("c/" + relative); }

  TempTree tree;
  PosixFiles files;
};

TEST_F(PosixFilesTest, OpenFailuresAreTheDosNumbers) {
  struct Case {
    std::string path;
    FileMode mode;
    FileAccess access;
    int failure;
  };
  const std::string long_name(300, 'N');
  std::string deep_path = "C:";  // each name short, the whole beyond the host's limit
  for (int i = 0; i < 2100; ++i) deep_path += "\\D";
  std::string huge_path = "C:";
  for (int i = 0; i < 262144; ++i) huge_path += "\\C:";
  const std::vector<Case> cases = {
      {"E:\\FILE.TXT", FileMode::kInput, FileAccess::kRead, 76},
      {"E:\\FILE.TXT", FileMode::kBinary, FileAccess::kReadWrite, 76},
      {"C:\\DATA\\SUBDIR", FileMode::kInput, FileAccess::kRead, 75},
      {"C:\\DATA\\SUBDIR", FileMode::kBinary, FileAccess::kRead, 75},
      {"C:\\DATA\\SUBDIR", FileMode::kOutput, FileAccess::kWrite, 75},
      {"C:\\DATA\\SUBDIR", FileMode::kAppend, FileAccess::kWrite, 75},
      {"C:\\DATA\\MISSING.TXT", FileMode::kInput, FileAccess::kRead, 53},
      {"C:\\DATA\\MISSING.TXT", FileMode::kBinaryExisting, FileAccess::kRead, 53},
      {"C:\\NODIR\\MISSING.TXT", FileMode::kBinaryExisting, FileAccess::kRead, 76},
      {"C:\\DATA\\SUBDIR", FileMode::kBinaryExisting, FileAccess::kRead, 75},
      {"C:\\NODIR\\MISSING.TXT", FileMode::kInput, FileAccess::kRead, 76},
      {"C:\\NODIR\\MISSING.TXT", FileMode::kBinary, FileAccess::kRead, 76},
      {"C:\\NODIR\\MISSING.TXT", FileMode::kOutput, FileAccess::kWrite, 76},
      {"C:\\DATA\\MIXED.TXT\\X", FileMode::kInput, FileAccess::kRead, 76},
      {"C:\\DATA\\" + long_name, FileMode::kBinary, FileAccess::kRead, 64},
      {deep_path, FileMode::kBinary, FileAccess::kRead, 64},
      {huge_path, FileMode::kBinary, FileAccess::kRead, 64},
      {"", FileMode::kInput, FileAccess::kRead, 64},
      {"C:\\DATA\\MIXED.TXT", FileMode::kInput, FileAccess::kRead, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] { files.Open(c.path, c.mode, c.access); }), c.failure)
        << c.path.substr(0, 60);
  }
  EXPECT_FALSE(std::filesystem::exists(tree.Path("c/Data/MISSING.TXT")));  // none created
}

// A directory that cannot be listed may hold the name in another spelling: the open is that
// failure, and no second file is made beside the real one.
TEST_F(PosixFilesTest, UnreadableDirectoryIsAFailureAndCreatesNothing) {
  tree.Write("c/Locked/Users", "users");
  tree.Write("c/Locked/PCBOARD.SYS", "sys");
  tree.Write("c/Locked/caller1", "log");
  chmod(tree.Path("c/Locked").c_str(), 0333);
  struct Case {
    FileMode mode;
    FileAccess access;
  };
  const std::vector<Case> cases = {
      {FileMode::kBinary, FileAccess::kRead},  {FileMode::kBinary, FileAccess::kReadWrite},
      {FileMode::kAppend, FileAccess::kWrite}, {FileMode::kOutput, FileAccess::kWrite},
      {FileMode::kInput, FileAccess::kRead},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunUnprivileged([&] {
                return FailureOf([&] { files.Open("C:\\LOCKED\\users", c.mode, c.access); });
              }),
              75);
  }
  auto exists_unprivileged = [&](const std::string& dos) {
    return RunUnprivileged([&] { return files.CanOpenForReading(dos) ? 1 : 0; });
  };
  EXPECT_EQ(exists_unprivileged("C:\\LOCKED\\users"), 0);
  // The exact name needs no listing, nor do the all-upper and all-lower spellings.
  EXPECT_EQ(exists_unprivileged("C:\\LOCKED\\Users"), 1);
  EXPECT_EQ(exists_unprivileged("C:\\LOCKED\\pcboard.sys"), 1);
  EXPECT_EQ(exists_unprivileged("C:\\LOCKED\\Caller1"), 1);
  chmod(tree.Path("c/Locked").c_str(), 0755);
  EXPECT_FALSE(std::filesystem::exists(tree.Path("c/Locked/users")));
}

// What the files remember of names within a run never hides what happened on the disk: a
// file removed is missed, one renamed or made by another process is found, and a name the
// program made itself is not made twice in two spellings.
TEST_F(PosixFilesTest, RememberedNamesFollowTheDisk) {
  auto exists = [&](const std::string& dos) { return files.CanOpenForReading(dos); };
  // Removed by another process after it was found.
  ASSERT_TRUE(exists("C:\\DATA\\MIXED.TXT"));
  std::filesystem::remove(Host("Data/Mixed.Txt"));
  EXPECT_FALSE(exists("C:\\DATA\\MIXED.TXT"));
  EXPECT_EQ(
      FailureOf([&] { files.Open("C:\\DATA\\MIXED.TXT", FileMode::kInput, FileAccess::kRead); }),
      53);
  // Made again by another process, in another spelling.
  tree.Write("c/Data/MIXED.txt", "again");
  EXPECT_TRUE(exists("C:\\DATA\\MIXED.TXT"));
  // Renamed by another process after it was found.
  std::filesystem::rename(Host("Data/MIXED.txt"), Host("Data/mixed.TXT"));
  EXPECT_EQ(files.Open("C:\\DATA\\MIXED.TXT", FileMode::kInput, FileAccess::kRead)->ReadLine(),
            "again");
  // Made by another process after it was missed, in the program's spelling.
  EXPECT_FALSE(exists("C:\\DATA\\LATER.TXT"));
  tree.Write("c/Data/LATER.TXT", "later");
  EXPECT_TRUE(exists("C:\\DATA\\LATER.TXT"));
  // Made by the program in a directory it has listed: found under any spelling after.
  files.Open("C:\\DATA\\Made.Bin", FileMode::kBinary, FileAccess::kReadWrite)->Put(1, "m");
  files.Open("C:\\DATA\\MADE.BIN", FileMode::kBinary, FileAccess::kReadWrite)->Put(2, "n");
  EXPECT_EQ(tree.Read("c/Data/Made.Bin"), "mn");
  EXPECT_FALSE(std::filesystem::exists(Host("Data/MADE.BIN")));
  // Deleted by the program, then made by another process in another spelling.
  files.Remove("C:\\DATA\\MADE.BIN");
  EXPECT_FALSE(exists("C:\\DATA\\made.bin"));
  tree.Write("c/Data/MADE.bin", "other");
  EXPECT_TRUE(exists("C:\\DATA\\made.bin"));
  // A directory on the way renamed by another process.
  std::filesystem::rename(tree.Path("c/Data"), tree.Path("c/dATA"));
  EXPECT_TRUE(exists("C:\\DATA\\made.bin"));
}

TEST_F(PosixFilesTest, CanOpenForReading) {
  chmod(tree.Write("c/Data/ReadOnly.txt", "ro").c_str(), 0444);
  struct Case {
    std::string path;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"C:\\DATA\\MIXED.TXT", true},    {"\\data\\mixed.txt", true},
      {"C:\\DATA\\READONLY.TXT", true}, {"C:\\DATA\\SUBDIR", false},
      {"C:\\DATA\\MISSING.TXT", false}, {"C:\\NODIR\\MISSING.TXT", false},
      {"E:\\MIXED.TXT", false},         {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files.CanOpenForReading(c.path), c.expected) << c.path;
    EXPECT_EQ(RunUnprivileged([&] { return files.CanOpenForReading(c.path) ? 1 : 0; }),
              c.expected ? 1 : 0)
        << c.path << " unprivileged";
  }
}

// A test that found a file hands its descriptor to a reading open of the same path that
// follows. The test keeps no lock meanwhile, the open still asks whether another holds the
// file, and any other call opens anew.
TEST_F(PosixFilesTest, AnOpenAfterATestOfTheSameFileStillFollowsTheDisk) {
  const std::string path = "C:\\DATA\\HUNDRED.DAT";
  auto read_first = [&](const std::string& dos) {
    return files.Open(dos, FileMode::kInput, FileAccess::kRead)->ReadLine().substr(0, 5);
  };
  ASSERT_TRUE(files.CanOpenForReading(path));
  {
    LockHolder holder(Host("Data/Hundred.dat"), LockHolder::Kind::kFlock, F_WRLCK, 0, 0);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(FailureOf([&] { read_first(path); }), 70);
  }
  ASSERT_TRUE(files.CanOpenForReading(path));
  EXPECT_EQ(read_first(path), "xxxxx");

  ASSERT_TRUE(files.CanOpenForReading(path));
  files.Open(path, FileMode::kBinary, FileAccess::kReadWrite)->Put(1, "y");
  EXPECT_EQ(read_first(path), "yxxxx");

  ASSERT_TRUE(files.CanOpenForReading(path));
  EXPECT_EQ(read_first("C:\\DATA\\MIXED.TXT"), "mixed");

  ASSERT_TRUE(files.CanOpenForReading(path));
  files.Remove(path);
  EXPECT_EQ(FailureOf([&] { read_first(path); }), 53);

  // After a wait the file is opened anew: here another process has put a new one in its place.
  tree.Write("c/Data/Hundred.dat", "older");
  ASSERT_TRUE(files.CanOpenForReading(path));
  std::this_thread::sleep_for(kProbeLife + std::chrono::milliseconds(100));
  std::filesystem::rename(tree.Write("c/Data/New.dat", "newer"), Host("Data/Hundred.dat"));
  EXPECT_EQ(read_first(path), "newer");

  // So without a wait: a file renamed into the path between the test and the open is the one
  // read, not the one the test found.
  ASSERT_TRUE(files.CanOpenForReading(path));
  std::filesystem::rename(tree.Write("c/Data/New.dat", "fresh"), Host("Data/Hundred.dat"));
  EXPECT_EQ(read_first(path), "fresh");
}

// What the host refused, as the failure thrown by `body` says it; "no failure" when none is.
std::string CauseOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& f) {
    return f.cause;
  }
  return "no failure";
}

TEST_F(PosixFilesTest, ReadOnlyFileIsReadableButNotOpenForWriting) {
  chmod(tree.Write("c/Data/ReadOnly.txt", "ro").c_str(), 0444);
  const auto open_for_writing = [&] {
    files.Open("C:\\DATA\\READONLY.TXT", FileMode::kBinary, FileAccess::kReadWrite);
  };
  EXPECT_EQ(RunUnprivileged([&] { return FailureOf(open_for_writing); }), 75);
  EXPECT_EQ(RunUnprivileged(
                [&] { return CauseOf(open_for_writing) == "not writable by this user" ? 1 : 0; }),
            1);
  EXPECT_EQ(RunUnprivileged([&] {
              return FailureOf([&] {
                auto ch =
                    files.Open("C:\\DATA\\READONLY.TXT", FileMode::kBinary, FileAccess::kRead);
                if (ch->Get(1, 10) != "ro") throw Failure{1};
              });
            }),
            0);
}

// A read-only file system is no lock another process lets go: 75, never the 70 that is
// retried, and the failure says why. Needs a read-only bind mount (root).
TEST_F(PosixFilesTest, ReadOnlyFileSystemIsAnAccessErrorThatSaysSo) {
  const std::string data = Host("Data");
  if (mount(data.c_str(), data.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here: " << std::strerror(errno);
  }
  struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{data};
  ASSERT_EQ(mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
  const std::vector<std::function<void()>> writes = {
      [&] { files.Open("C:\\DATA\\MIXED.TXT", FileMode::kBinary, FileAccess::kReadWrite); },
      [&] { files.Open("C:\\DATA\\NEW.TXT", FileMode::kBinary, FileAccess::kRead); },
      [&] { files.Open("C:\\DATA\\MIXED.TXT", FileMode::kAppend, FileAccess::kWrite); },
  };
  for (const auto& write : writes) {
    EXPECT_EQ(FailureOf(write), 75);
    EXPECT_EQ(CauseOf(write), "read-only file system");
  }
  EXPECT_EQ(files.Open("C:\\DATA\\MIXED.TXT", FileMode::kBinary, FileAccess::kRead)->Get(1, 5),
            "mixed");
}

// What a test of a file that is not there can say more: its drive has no mapping, or a
// directory stands in its place.
TEST_F(PosixFilesTest, WhyAbsent) {
  EXPECT_EQ(files.WhyAbsent("E:\\MIXED.TXT"), UnmappedDriveText('E'));
  EXPECT_EQ(files.WhyAbsent("C:\\DATA\\SUBDIR"), "is a directory");
  EXPECT_EQ(files.WhyAbsent("C:\\DATA\\MISSING.TXT"), "");
  EXPECT_EQ(files.WhyAbsent("C:\\DATA\\MIXED.TXT"), "");
}

TEST_F(PosixFilesTest, LineInputEndsLinesAtCrLfLoneCrOrLoneLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string long_line(4095, 'L');  // its CR ends the first read-ahead block
  const std::vector<Case> cases = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"one\r\n", {"one"}},
      {"", {}},
      {"\n\n", {"", ""}},
      {"\r\r\n\n", {"", "", ""}},
      {"x\n\r", {"x", ""}},
      {long_line + "\r\nnext", {long_line, "next"}},
      // A line keeps its first 32767 bytes; the rest up to its end is skipped.
      {std::string(32767, 'K') + "\r\n", {std::string(32767, 'K')}},
      {std::string(32767, 'K') + "overflow\rnext", {std::string(32767, 'K'), "next"}},
      {std::string(100000, 'H') + "\nnext", {std::string(32767, 'H'), "next"}},
  };
  for (const Case& c : cases) {
    tree.Write("c/lines.txt", c.bytes);
    auto ch = files.Open("C:\\LINES.TXT", FileMode::kInput, FileAccess::kRead);
    std::vector<std::string> got;
    while (!ch->AtEnd()) got.push_back(ch->ReadLine());
    EXPECT_EQ(got, c.lines) << c.bytes.substr(0, 20);
    EXPECT_EQ(FailureOf([&] { ch->ReadLine(); }), 62);
  }
}

TEST_F(PosixFilesTest, BinaryAccessAtOneBasedPositions) {
  // A missing file is created even for reading.
  auto reader = files.Open("C:\\DATA\\NEW.BIN", FileMode::kBinary, FileAccess::kRead);
  EXPECT_EQ(reader->Length(), 0);
  EXPECT_EQ(reader->Get(1, 10), "");
  EXPECT_EQ(FailureOf([&] { reader->Put(1, "x"); }), 75);

  auto ch = files.Open("c:\\data\\new.bin", FileMode::kBinary, FileAccess::kReadWrite);
  ch->Put(1, "HEADER");
  ch->Put(11, "tail");
  EXPECT_EQ(ch->Length(), 14);
  EXPECT_EQ(ch->Get(1, 6), "HEADER");
  EXPECT_EQ(ch->Get(7, 4), std::string(4, '\0'));
  EXPECT_EQ(ch->Get(12, 10), "ail");  // short at the end of the file
  EXPECT_EQ(ch->Get(100, 10), "");
  EXPECT_EQ(FailureOf([&] { ch->Get(0, 1); }), 63);
  EXPECT_EQ(FailureOf([&] { ch->Put(-1, "x"); }), 63);
  EXPECT_EQ(FailureOf([&] { ch->ReadLine(); }), 54);
  EXPECT_EQ(FailureOf([&] { ch->Write("x"); }), 54);
  EXPECT_EQ(tree.Read("c/Data/NEW.BIN"), std::string("HEADER\0\0\0\0tail", 14));
  // A file that must exist already is read and written as any other.
  auto existing = files.Open("C:\\DATA\\NEW.BIN", FileMode::kBinaryExisting, FileAccess::kRead);
  EXPECT_EQ(existing->Get(1, 6), "HEADER");
}

// GetInto fills the caller's bytes as far as the file goes and leaves the rest as they were;
// it fails where Get fails.
TEST_F(PosixFilesTest, GetIntoReadsIntoTheCallersBytes) {
  tree.Write("c/Data/Ten.bin", "0123456789");
  auto ch = files.Open("C:\\DATA\\TEN.BIN", FileMode::kBinary, FileAccess::kRead);
  std::string bytes(6, '-');
  EXPECT_EQ(ch->GetInto(3, bytes), 6U);
  EXPECT_EQ(bytes, "234567");
  bytes.assign(6, '-');
  EXPECT_EQ(ch->GetInto(8, bytes), 3U);  // short at the end of the file
  EXPECT_EQ(bytes, "789---");
  EXPECT_EQ(ch->GetInto(11, bytes), 0U);
  EXPECT_EQ(ch->GetInto(1, std::span<char>()), 0U);
  EXPECT_EQ(FailureOf([&] { ch->GetInto(0, bytes); }), 63);
  auto writer = files.Open("C:\\DATA\\TEN.BIN", FileMode::kBinary, FileAccess::kWrite);
  EXPECT_EQ(FailureOf([&] { writer->GetInto(1, bytes); }), 75);
  auto lines = files.Open("C:\\DATA\\TEN.BIN", FileMode::kInput, FileAccess::kRead);
  EXPECT_EQ(FailureOf([&] { lines->GetInto(1, bytes); }), 54);
  LockHolder holder(Host("Data/Ten.bin"), LockHolder::Kind::kRecord, F_WRLCK, 4, 2);
  ASSERT_TRUE(holder.held());
  bytes.assign(6, '-');
  EXPECT_EQ(FailureOf([&] { ch->GetInto(1, bytes); }), 70);
  EXPECT_EQ(bytes, "------");
  EXPECT_EQ(ch->GetInto(7, bytes), 4U);  // past the locked bytes
}

TEST_F(PosixFilesTest, OutputTruncatesAndAppendAdds) {
  tree.Write("c/Log.txt", "old contents");
  files.Open("C:\\LOG.TXT", FileMode::kOutput, FileAccess::kWrite)->Write("new\r\n");
  EXPECT_EQ(tree.Read("c/Log.txt"), "new\r\n");
  {
    auto ch = files.Open("C:\\log.txt", FileMode::kAppend, FileAccess::kWrite);
    ch->Write("more");
    EXPECT_EQ(tree.Read("c/Log.txt"), "new\r\nmore");  // written at once, not buffered
    EXPECT_EQ(FailureOf([&] { ch->ReadLine(); }), 54);
  }
  files.Open("C:\\Made.Err", FileMode::kAppend, FileAccess::kWrite)->Write("x");
  EXPECT_EQ(tree.Read("c/Made.Err"), "x");
}

TEST_F(PosixFilesTest, RemoveDeletesOrFails) {
  tree.Write("c/Data/Gone.txt", "x");
  files.Remove("C:\\DATA\\GONE.TXT");
  EXPECT_FALSE(files.CanOpenForReading("C:\\DATA\\GONE.TXT"));
  EXPECT_EQ(FailureOf([&] { files.Remove("C:\\DATA\\GONE.TXT"); }), 53);
  EXPECT_EQ(FailureOf([&] { files.Remove("C:\\NODIR\\GONE.TXT"); }), 76);
  EXPECT_EQ(FailureOf([&] { files.Remove("C:\\DATA\\SUBDIR"); }), 75);
  EXPECT_EQ(FailureOf([&] { files.Remove("E:\\GONE.TXT"); }), 76);
}

// Locks held by a second process against the operations of this one.
TEST_F(PosixFilesTest, ConflictingLocksOfAnotherProcessAreFailure70) {
  using Kind = LockHolder::Kind;
  struct Case {
    const char* name;
    Kind kind;
    short type;
    int64_t start, length;
    bool can_open_for_reading;
    int open_input, get_front, get_back, put_front, put_back, truncate;
  };
  const std::vector<Case> cases = {
      {"record write lock on bytes 0-9", Kind::kRecord, F_WRLCK, 0, 10, true, 0, 70, 0, 70, 0, 70},
      {"record read lock on bytes 0-9", Kind::kRecord, F_RDLCK, 0, 10, true, 0, 0, 0, 70, 0, 70},
      // A record lock of the whole file is a DOS lock of every byte: the file is there, its
      // bytes are not to be had.
      {"ofd write lock on the whole file", Kind::kOpenFileDescription, F_WRLCK, 0, 0, true, 0, 70,
       70, 70, 70, 70},
      {"record write lock on the whole file", Kind::kRecord, F_WRLCK, 0, 100, true, 0, 70, 70, 70,
       70, 70},
      {"record write lock beyond the file's end", Kind::kRecord, F_WRLCK, 0, 1000, true, 0, 70, 70,
       70, 70, 70},
      {"ofd read lock on bytes 50-59", Kind::kOpenFileDescription, F_RDLCK, 50, 10, true, 0, 0, 0,
       0, 70, 70},
      {"exclusive flock", Kind::kFlock, F_WRLCK, 0, 0, false, 70, 70, 70, 70, 70, 70},
      {"shared flock", Kind::kFlock, F_RDLCK, 0, 0, true, 0, 0, 0, 0, 0, 0},
      {"another's guard", Kind::kOpenFileDescription, F_WRLCK, kGuardOffset, 1, true, 0, 0, 0, 0, 0,
       0},
  };
  const std::string path = "C:\\DATA\\HUNDRED.DAT";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree.Write("c/Data/Hundred.dat", std::string(100, 'x'));
    LockHolder holder(Host("Data/Hundred.dat"), c.kind, c.type, c.start, c.length);
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(files.CanOpenForReading(path), c.can_open_for_reading);
    EXPECT_EQ(FailureOf([&] { files.Open(path, FileMode::kInput, FileAccess::kRead); }),
              c.open_input);
    auto open_binary = [&] { return files.Open(path, FileMode::kBinary, FileAccess::kReadWrite); };
    EXPECT_EQ(FailureOf([&] { open_binary()->Get(1, 5); }), c.get_front);
    EXPECT_EQ(FailureOf([&] { open_binary()->Get(61, 5); }), c.get_back);
    EXPECT_EQ(FailureOf([&] { open_binary()->Put(1, "y"); }), c.put_front);
    EXPECT_EQ(FailureOf([&] { open_binary()->Put(51, "y"); }), c.put_back);
    EXPECT_EQ(FailureOf([&] { files.Open(path, FileMode::kOutput, FileAccess::kWrite); }),
              c.truncate);
  }
}

TEST_F(PosixFilesTest, LineInputStopsAtALockedRegion) {
  tree.Write("c/Lines.txt", "abcd\nefghijklmnop\nqrst\n");
  LockHolder holder(Host("Lines.txt"), LockHolder::Kind::kRecord, F_WRLCK, 10, 5);
  ASSERT_TRUE(holder.held());
  auto ch = files.Open("C:\\LINES.TXT", FileMode::kInput, FileAccess::kRead);
  EXPECT_EQ(ch->ReadLine(), "abcd");
  EXPECT_EQ(FailureOf([&] { ch->ReadLine(); }), 70);
}

// The kernel may name a lock further on first when several processes hold locks: the read
// must still stop at the one nearer.
TEST_F(PosixFilesTest, LineInputStopsAtTheNearestOfSeveralHoldersLocks) {
  const std::string host = tree.Write("c/Lines.txt", "abcd\nefghijklmnop\nqrst\n");
  LockHolder further(host, LockHolder::Kind::kRecord, F_WRLCK, 20, 3);
  LockHolder nearer(host, LockHolder::Kind::kRecord, F_WRLCK, 0, 2);
  ASSERT_TRUE(further.held());
  ASSERT_TRUE(nearer.held());
  auto ch = files.Open("C:\\LINES.TXT", FileMode::kInput, FileAccess::kRead);
  EXPECT_EQ(FailureOf([&] { ch->ReadLine(); }), 70);
}

TEST_F(PosixFilesTest, AppendConflictsOnlyWithLocksBeyondTheEnd) {
  std::string host = Host("Data/Hundred.dat");
  {
    LockHolder records(host, LockHolder::Kind::kRecord, F_WRLCK, 0, 100);
    ASSERT_TRUE(records.held());
    EXPECT_EQ(
        FailureOf([&] {
          files.Open("C:\\DATA\\HUNDRED.DAT", FileMode::kAppend, FileAccess::kWrite)->Write("z");
        }),
        0);
  }
  LockHolder to_end(host, LockHolder::Kind::kRecord, F_WRLCK, 0, 0);
  ASSERT_TRUE(to_end.held());
  EXPECT_EQ(
      FailureOf([&] {
        files.Open("C:\\DATA\\HUNDRED.DAT", FileMode::kAppend, FileAccess::kWrite)->Write("z");
      }),
      70);
}

TEST_F(PosixFilesTest, ProbesLeaveNoLockBehind) {
  const std::string path = "C:\\DATA\\HUNDRED.DAT";
  EXPECT_TRUE(files.CanOpenForReading(path));
  auto ch = files.Open(path, FileMode::kBinary, FileAccess::kReadWrite);
  ch->Get(1, 100);
  ch->Put(1, "y");
  for (auto kind : {LockHolder::Kind::kFlock, LockHolder::Kind::kRecord}) {
    LockHolder exclusive(Host("Data/Hundred.dat"), kind, F_WRLCK, 0, 0);
    EXPECT_TRUE(exclusive.held());
  }
}

TEST_F(PosixFilesTest, GuardConflictsOnlyWithOtherGuards) {
  std::string host = Host("Data/Hundred.dat");
  auto guard_held_by_other = [&] {
    int fd = open(host.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kGuardOffset;
    fl.l_len = 1;
    fcntl(fd, F_OFD_GETLK, &fl);
    close(fd);
    return fl.l_type != F_UNLCK;
  };
  for (FileMode mode : {FileMode::kBinary, FileMode::kInput}) {
    auto ch = files.Open("C:\\DATA\\HUNDRED.DAT", mode, FileAccess::kRead);
    ch->Guard();
    EXPECT_TRUE(guard_held_by_other());
    EXPECT_TRUE(files.CanOpenForReading("C:\\DATA\\HUNDRED.DAT"));
    auto other = files.Open("C:\\DATA\\HUNDRED.DAT", FileMode::kBinary, FileAccess::kReadWrite);
    other->Put(1, "y");
    EXPECT_EQ(other->Get(1, 2), "yx");
    ch->Unguard();
    EXPECT_FALSE(guard_held_by_other());
    ch->Guard();
    ch.reset();  // closing gives the guard back
    EXPECT_FALSE(guard_held_by_other());
  }
}

// A FIFO, a device and a socket in place of a file: every open is failure 75 naming the
// file, at once (a FIFO that nobody writes or reads would hold a plain open for good), and
// the existence probe finds each there, so that it is never taken for a missing file.
TEST_F(PosixFilesTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(mkfifo(Host("Data/Fifo").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(Host("Data/Read").c_str(), 0666), 0);
  std::filesystem::create_symlink("/dev/null", Host("Data/Null"));
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = Host("Data/Sock");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A reader on one FIFO, so that a write-only open of it succeeds and only the file's
  // kind can refuse it.
  const int reader = open(Host("Data/Read").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);

  struct Mode {
    FileMode mode;
    FileAccess access;
  };
  const Mode modes[] = {
      {FileMode::kInput, FileAccess::kRead},       {FileMode::kOutput, FileAccess::kWrite},
      {FileMode::kAppend, FileAccess::kWrite},     {FileMode::kAppend, FileAccess::kReadWrite},
      {FileMode::kBinary, FileAccess::kRead},      {FileMode::kBinary, FileAccess::kWrite},
      {FileMode::kBinary, FileAccess::kReadWrite}, {FileMode::kBinaryExisting, FileAccess::kRead},
  };
  for (const std::string path :
       {"C:\\DATA\\FIFO", "C:\\DATA\\READ", "C:\\DATA\\NULL", "C:\\DATA\\SOCK"}) {
    EXPECT_TRUE(files.CanOpenForReading(path)) << path;
    for (const Mode& m : modes) {
      try {
        files.Open(path, m.mode, m.access);
        ADD_FAILURE() << path << " opened in mode " << static_cast<int>(m.mode);
      } catch (const Failure& f) {
        EXPECT_EQ(f.number, 75) << path << " mode " << static_cast<int>(m.mode);
        EXPECT_EQ(f.path, path);
      }
    }
  }
  close(reader);
  close(socket_fd);
}

// A lock that covers the guard byte (another guard, or a whole-file lock of a process that
// never lets go) makes Guard fail with 70 after a short while instead of waiting for good;
// once the lock is gone, the guard is taken.
TEST_F(PosixFilesTest, GuardIsAnAttemptThatFailsWhileAnotherHoldsTheLock) {
  const std::string host = Host("Data/Hundred.dat");
  struct Case {
    const char* what;
    int64_t start;
    int64_t length;
  };
  const Case cases[] = {{"whole file", 0, 0}, {"guard byte", kGuardOffset, 1}};
  for (const Case& c : cases) {
    auto ch = files.Open("C:\\DATA\\HUNDRED.DAT", FileMode::kBinary, FileAccess::kReadWrite);
    {
      LockHolder holder(host, LockHolder::Kind::kOpenFileDescription, F_WRLCK, c.start, c.length);
      ASSERT_TRUE(holder.held()) << c.what;
      try {
        ch->Guard();
        ADD_FAILURE() << c.what << ": the guard was taken";
      } catch (const Failure& f) {
        EXPECT_EQ(f.number, 70) << c.what;
        EXPECT_EQ(f.path, "C:\\DATA\\HUNDRED.DAT");
      }
    }
    EXPECT_EQ(FailureOf([&] { ch->Guard(); }), 0) << c.what;
    ch->Unguard();
  }
}

TEST_F(PosixFilesTest, FailuresNameTheDosPathAsTheProgramGaveIt) {
  LockHolder holder(Host("Data/Hundred.dat"), LockHolder::Kind::kOpenFileDescription, F_WRLCK, 10,
                    20);
  ASSERT_TRUE(holder.held());
  struct Case {
    std::string path;
    std::function<void(const std::string&)> operation;
    int failure;
  };
  const std::vector<Case> cases = {
      {"E:\\file.txt",
       [&](const std::string& p) { files.Open(p, FileMode::kInput, FileAccess::kRead); }, 76},
      {"c:\\nodir\\x.txt",
       [&](const std::string& p) { files.Open(p, FileMode::kBinary, FileAccess::kRead); }, 76},
      {"c:\\data\\subdir",
       [&](const std::string& p) { files.Open(p, FileMode::kAppend, FileAccess::kWrite); }, 75},
      {"C:\\Data\\Missing.txt", [&](const std::string& p) { files.Remove(p); }, 53},
      {"c:\\data\\hundred.dat",
       [&](const std::string& p) {
         files.Open(p, FileMode::kBinary, FileAccess::kRead)->Get(5, 10);
       },
       70},
      {"c:\\data\\hundred.dat",
       [&](const std::string& p) {
         files.Open(p, FileMode::kBinary, FileAccess::kReadWrite)->Put(20, "z");
       },
       70},
      {"c:\\data\\hundred.dat",
       [&](const std::string& p) {
         auto ch = files.Open(p, FileMode::kInput, FileAccess::kRead);
         while (!ch->AtEnd()) ch->ReadLine();
       },
       70},
      {"c:\\data\\mixed.txt",
       [&](const std::string& p) {
         files.Open(p, FileMode::kBinary, FileAccess::kRead)->Put(1, "x");
       },
       75},
  };
  for (const Case& c : cases) {
    try {
      c.operation(c.path);
      ADD_FAILURE() << c.path << " did not fail";
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, c.failure) << c.path;
      EXPECT_EQ(f.path, c.path);
    }
  }
}

TEST_F(PosixFilesTest, ExactlyOneOfTheOpenersOfANewFileMadeIt) {
  // Openers of a name that is not there yet, each with a map of its own as on a machine of
  // its own, all at once: the create is exclusive, so one is told it made the file.
  constexpr int kOpeners = 16;
  std::vector<pid_t> children;
  for (int i = 0; i < kOpeners; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PosixFiles own({"KESTREL_DRIVE_C=" + tree.Path("c")}, tree.Path("c"));
      auto ch = own.Open("C:\\DATA\\WHO.DAT", FileMode::kBinary, FileAccess::kReadWrite);
      _exit(ch->CreatedByOpen() ? 1 : 0);
    }
    children.push_back(pid);
  }
  int made = 0;
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    made += WEXITSTATUS(status);
  }
  EXPECT_EQ(made, 1);
  // The file is there now: no later open made it, and on a local disk no length lags.
  auto again = files.Open("C:\\DATA\\WHO.DAT", FileMode::kBinary, FileAccess::kReadWrite);
  EXPECT_FALSE(again->CreatedByOpen());
  EXPECT_FALSE(again->LengthMayLag());
}

}  // namespace
}  // namespace nodlog
