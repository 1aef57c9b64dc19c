#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "failure_of.h"
#include "platform/file_locks.h"
#include "platform/kept_descriptors.h"
#include "platform/posix_files.h"
#include "platform_temp_tree.h"

namespace nodlog {
namespace {

using testing::FailureOf;
using testing::TempTree;

// The files layer of one run of the logger: descriptors kept until it ends.
class KeptForTheRunTest : public ::testing::Test {
 protected:
  KeptForTheRunTest()
      : files({"KESTREL_DRIVE_C=" + tree.Path("c")}, tree.Path("c"), Keeping::kForTheRun) {
    tree.Write("c/Data/Hundred.dat", std::string(100, 'x'));
    tree.Write("c/Data/Other.dat", "other");
  }
  std::string Host(const std::string& relative) const { return tree.Path("c/" + relative); }

  // Whether another open of the host file could take an exclusive flock now (given back).
  bool ExclusiveFlockFree(const std::string& relative) const {
    const int fd = open(Host(relative).c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  }

  std::string ReadAll(const std::string& dos) {
    auto channel = files.Open(dos, FileMode::kBinary, FileAccess::kRead);
    return channel->Get(1, static_cast<size_t>(channel->Length()));
  }

  static constexpr const char* kHundred = "C:\\DATA\\HUNDRED.DAT";
  TempTree tree;
  PosixFiles files;
};

TEST_F(KeptForTheRunTest, AFileTestedOrOpenedStaysSharedUntilTheRunEnds) {
  ASSERT_TRUE(ExclusiveFlockFree("Data/Hundred.dat"));
  ASSERT_TRUE(files.CanOpenForReading(kHundred));
  EXPECT_FALSE(ExclusiveFlockFree("Data/Hundred.dat"));
  files.Open("C:\\DATA\\OTHER.DAT", FileMode::kInput, FileAccess::kRead).reset();
  EXPECT_FALSE(ExclusiveFlockFree("Data/Other.dat")) << "closed, but kept for the run";

  // Held before the run looks: the file is missing to a test and refused to an open.
  tree.Write("c/Data/Held.dat", "held");
  const int holder = open(Host("Data/Held.dat").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(files.CanOpenForReading("C:\\DATA\\HELD.DAT"));
  EXPECT_EQ(
      FailureOf([&] { files.Open("C:\\DATA\\HELD.DAT", FileMode::kInput, FileAccess::kRead); }),
      70);
  close(holder);
}

TEST_F(KeptForTheRunTest, EveryOpenReadsTheFileAsItStandsThen) {
  ASSERT_EQ(ReadAll(kHundred), std::string(100, 'x'));
  tree.Write("c/Data/Hundred.dat", "shorter");  // rewritten in place
  ASSERT_TRUE(files.CanOpenForReading(kHundred));
  EXPECT_EQ(ReadAll(kHundred), "shorter");

  // Replaced by a rename, between a test and its open and between two opens.
  ASSERT_TRUE(files.CanOpenForReading(kHundred));
  std::filesystem::rename(tree.Write("c/Data/New.dat", "renamed"), Host("Data/Hundred.dat"));
  EXPECT_EQ(ReadAll(kHundred), "renamed");
  std::filesystem::rename(tree.Write("c/Data/New.dat", "again"), Host("Data/Hundred.dat"));
  EXPECT_EQ(ReadAll(kHundred), "again");

  // Deleted by another: missing to a test and to an open, however much was kept of it.
  std::filesystem::remove(Host("Data/Hundred.dat"));
  EXPECT_FALSE(files.CanOpenForReading(kHundred));
  EXPECT_EQ(FailureOf([&] { files.Open(kHundred, FileMode::kInput, FileAccess::kRead); }), 53);

  // An append channel taken back writes at the end another's append made.
  const std::string other = "C:\\DATA\\OTHER.DAT";
  files.Open(other, FileMode::kAppend, FileAccess::kWrite)->Write(" one");
  {
    std::ofstream by_another(Host("Data/Other.dat"), std::ios::binary | std::ios::app);
    by_another << " other's";
  }
  files.Open(other, FileMode::kAppend, FileAccess::kWrite)->Write(" two");
  EXPECT_EQ(tree.Read("c/Data/Other.dat"), "other one other's two");
}

TEST_F(KeptForTheRunTest, AChannelClosedWhileGuardedLetsTheGuardGo) {
  {
    auto channel = files.Open(kHundred, FileMode::kBinary, FileAccess::kReadWrite);
    channel->Guard();
  }
  const int other = open(Host("Data/Hundred.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(TakeGuard(other), 0);
  ReleaseGuard(other);
  close(other);
}

TEST_F(KeptForTheRunTest, DescriptorsRunningOutCloseTheKeptOnesFirst) {
  for (int i = 0; i < 12; ++i) tree.Write("c/Data/F" + std::to_string(i) + ".dat", "f");
  const pid_t pid = fork();
  if (pid == 0) {
    // Room for a few descriptors beyond those open now: twelve kept files do not fit.
    int open_now = 0;
    for (int fd = 0; fd < 1024; ++fd) open_now += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    struct rlimit limit = {static_cast<rlim_t>(open_now + 4), static_cast<rlim_t>(open_now + 4)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(2);
    for (int i = 0; i < 12; ++i) {
      const std::string path = "C:\\DATA\\F" + std::to_string(i) + ".DAT";
      if (FailureOf([&] { files.Open(path, FileMode::kInput, FileAccess::kRead); }) != 0) _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace nodlog
