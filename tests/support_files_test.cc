#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_platform.h"
#include "platform_lock_holder.h"
#include "support/files.h"

namespace nodlog {
namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

// A fresh host directory with a few files, removed afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Short, so that host names stay within the 79 characters that FileExists looks at.
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("nlf" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    platform_.environment = {"KESTREL_DRIVE_C=" + dir_.string()};
    platform_.working_dir = dir_.string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }

  std::string Make(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }

  fs::path dir_;
  testing::FakePlatform platform_;
};

TEST_F(FilesTest, FileExistsMeansTheFileCanBeOpenedForReading) {
  std::string file = Make("WHO.DAT");
  std::string readonly = Make("PCBOARD.DAT");
  fs::permissions(readonly, fs::perms::owner_read | fs::perms::group_read);
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"", false},
      {file, true},
      {readonly, true},
      {"C:\\WHO.DAT", true},
      {"c:/who.dat", true},  // case-blind, either separator
      {"C:\\MISSING.DAT", false},
      {"Q:\\WHO.DAT", false},  // a drive without a mapping
      {"C:\\SUB", false},      // a directory is no file
      {(dir_ / "sub").string(), false},
      {file + "\0junk"s, true},  // a NUL ends the name
      {"\0"s + file, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileExists(platform_, c.name), c.exists) << c.name;
    int16_t flag = 5;
    FileExists(platform_, c.name, flag);
    EXPECT_EQ(flag, c.exists ? -1 : 0) << c.name;
  }
}

TEST_F(FilesTest, FileExistsLooksAtTheFirstSeventyNineCharactersOnly) {
  std::string prefix = "C:\\";
  std::string name = prefix + std::string(79 - prefix.size(), 'A');
  ASSERT_EQ(name.size(), 79u);
  Make(name.substr(prefix.size()));
  EXPECT_TRUE(FileExists(platform_, name));
  EXPECT_TRUE(FileExists(platform_, name + "B.TXT"));
  EXPECT_FALSE(FileExists(platform_, name.substr(0, 78)));
}

// Only an exclusive flock denies the file; a record lock, of the whole file too, leaves it
// there (its bytes are what the lock keeps).
TEST_F(FilesTest, FileExistsIsFalseOnlyUnderAnotherProcesssExclusiveFlock) {
  using Kind = testing::LockHolder::Kind;
  struct Case {
    const char* what;
    Kind kind;
    short type;
    bool exists;
  } cases[] = {
      {"record write lock", Kind::kRecord, F_WRLCK, true},
      {"description write lock", Kind::kOpenFileDescription, F_WRLCK, true},
      {"exclusive flock", Kind::kFlock, F_WRLCK, false},
      {"shared flock", Kind::kFlock, F_RDLCK, true},
      {"record read lock", Kind::kRecord, F_RDLCK, true},
  };
  std::string file = Make("USERS");
  for (const Case& c : cases) {
    {
      testing::LockHolder holder(file, c.kind, c.type);
      ASSERT_TRUE(holder.held()) << c.what;
      EXPECT_EQ(FileExists(platform_, "C:\\USERS"), c.exists) << c.what;
    }
    EXPECT_TRUE(FileExists(platform_, "C:\\USERS")) << c.what << " released";
  }
}

TEST_F(FilesTest, FileExistsIsTrueForAReadOnlyFileWithoutPrivileges) {
  std::string file = Make("PCBOARD.SYS");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  EXPECT_EQ(testing::RunUnprivileged([&] {
              return FileExists(platform_, "C:\\PCBOARD.SYS") && FileExists(platform_, file);
            }),
            1);
}

TEST_F(FilesTest, DeleteFileSetsTheFlagOnlyWhenNothingWasDeleted) {
  struct Case {
    const char* what;
    bool present;
    bool remove_fails;
    int16_t flag_after;
    bool present_after;
  } cases[] = {
      {"missing", false, false, -1, false},
      {"writable", true, false, 7, false},  // success leaves the flag as it was
      {"delete refused", true, true, -1, true},
  };
  for (const Case& c : cases) {
    std::string file = (dir_ / "WHO3.BLT").string();
    if (c.present) Make("WHO3.BLT");
    if (c.remove_fails) {
      platform_.InjectFailure("WHO3.BLT", testing::FakePlatform::FileOp::kRemove,
                              failure::kPermissionDenied);
    }
    int16_t failed = 7;
    DeleteFile(platform_, file, failed);
    EXPECT_EQ(failed, c.flag_after) << c.what;
    EXPECT_EQ(fs::exists(file), c.present_after) << c.what;
    fs::remove(file);
  }
}

TEST_F(FilesTest, DeleteFileRemovesAFileFoundThroughADrive) {
  std::string file = Make("WHO3.BLT");
  int16_t failed = 0;
  DeleteFile(platform_, "c:\\who3.blt", failed);
  EXPECT_EQ(failed, 0);
  EXPECT_FALSE(fs::exists(file));
}

TEST(WaitTicksTest, ZeroReturnsAtOnce) {
  for (int n : {0, 65536}) {  // the count is taken as 16 bits
    testing::FakePlatform platform;
    platform.now = 3.5;
    WaitTicks(platform, n);
    EXPECT_EQ(platform.now, 3.5) << n;
    EXPECT_TRUE(platform.sleeps.empty()) << n;
  }
}

TEST(WaitTicksTest, EndsOnTheNthTickBoundaryBySleeping) {
  struct Case {
    double start;
    int n;
    double end;
  } cases[] = {
      {0.0, 16, 16.0},                                       // on a boundary: n whole ticks
      {3.5, 16, 19.0},                                       // the first tick is cut short
      {10.99, 2, 12.0}, {0.25, 1, 1.0}, {0.0, -1, 65535.0},  // unsigned 16 bits
  };
  for (const Case& c : cases) {
    testing::FakePlatform platform;
    platform.now = c.start;
    WaitTicks(platform, c.n);
    EXPECT_NEAR(platform.now, c.end, 1e-6) << c.start << " + " << c.n;
    EXPECT_GE(platform.now, c.end - 1e-9);
    ASSERT_FALSE(platform.sleeps.empty());
    EXPECT_NEAR(platform.sleeps.front(), (c.end - c.start) / kTicksPerSecond, 1e-9);
  }
}

TEST(WaitSecondsOrKeyTest, SleepsTheWholeTimeWithoutAKey) {
  testing::FakePlatform platform;
  EXPECT_FALSE(WaitSecondsOrKey(platform, 5));
  EXPECT_NEAR(platform.now, 5 * kTicksPerSecond, 1e-6);
  EXPECT_GE(platform.key_reads, 91);  // about once a tick
  for (double s : platform.sleeps) EXPECT_LE(s, 1 / kTicksPerSecond + 1e-12);
}

TEST(WaitSecondsOrKeyTest, AKeyEndsTheWaitWithinATick) {
  testing::FakePlatform platform;
  platform.PressKeyAt(30.5, 'x');
  EXPECT_TRUE(WaitSecondsOrKey(platform, 5));
  EXPECT_GE(platform.now, 30.5);
  EXPECT_LE(platform.now, 31.5);
  EXPECT_FALSE(platform.ReadKey().has_value());  // the key was taken
}

TEST(UtilErrorExitTest, ShowsTheNumberOnYellowAndEndsWithIt) {
  struct Case {
    int16_t number;
    std::string line;
  } cases[] = {{14, "Error  14 "}, {7, "Error  7 "}, {-3, "Error -3 "}};
  for (const Case& c : cases) {
    testing::FakePlatform platform;
    platform.screen.Locate(10, 10);
    platform.screen.Print("left over", false);
    try {
      UtilErrorExit(platform, c.number);
      ADD_FAILURE() << "returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, c.number);
    }
    const ScreenBuffer& screen = platform.screen;
    EXPECT_EQ(screen.RowText(1), c.line + std::string(80 - c.line.size(), ' '));
    for (int row = 2; row <= ScreenBuffer::kRows; ++row) {
      EXPECT_EQ(screen.RowText(row), std::string(80, ' ')) << row;
    }
    for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
      EXPECT_EQ(screen.RowAttributes(row), std::string(80, '\x1E')) << row;
    }
    EXPECT_EQ(screen.Attribute(), 0x1F);
    EXPECT_EQ(screen.CursorRow(), 2);
    EXPECT_EQ(screen.CursorCol(), 1);
  }
}

}  // namespace
}  // namespace nodlog
