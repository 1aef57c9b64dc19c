// kestrel sample: the sample board, and the calls played on it, run as the built command.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempTree;

ProcessResult Kestrel(const std::vector<std::string>& args, std::vector<std::string> env,
                      const std::string& dir) {
  std::vector<std::string> argv{KESTREL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  env.emplace_back("PATH=/usr/bin:/bin");
  return RunProcess(argv, env, dir);
}

// What is refused, and that a refused call leaves the board's files as they were.
TEST(KestrelSample, RefusesWhatWouldTouchAnotherBoardOrMakeNoCall) {
  TempTree tree;
  ASSERT_EQ(Kestrel({"sample", "board", "--nodes", "2"}, {}, tree.root()).status, 0);
  // A board that is not the sample board: the sample's files, with another USERS file.
  ASSERT_EQ(Kestrel({"sample", "other"}, {}, tree.root()).status, 0);
  tree.Write("other/c/PCB/MAIN/USERS", std::string(400, ' '));
  tree.Write("full/x", "a real board's file\n");
  tree.Write("file", "");
  const std::string on_board = "KESTREL_DRIVE_C=" + tree.Path("board/c");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int status;
    std::string said;
  } cases[] = {
      {{"sample", "full"}, {}, 1, "full: not an empty directory"},
      {{"sample", "file"}, {}, 1, "file: not an empty directory"},
      {{"sample"}, {}, 2, "DIR, or a call: logon, logoff, detail or rest is required"},
      {{"sample", "logon", "1", "2", "09:12", "14400"}, {}, 1, "drive C: is not mapped"},
      {{"sample", "logon", "1", "2", "09:12", "14400"},
       {"KESTREL_DRIVE_C=" + tree.Path("other/c")},
       1,
       "C:\\PCB\\MAIN\\USERS on drive C: (" + tree.Path("other/c") +
           ") is not the sample board's USERS file"},
      {{"sample", "logon", "3", "2", "09:12", "14400"}, {on_board}, 1, "no node 3 on the board"},
      {{"sample", "logon", "1", "7", "09:12", "14400"},
       {on_board},
       1,
       "no such USERS record: 7 (the sample callers are records 1 to 6)"},
      {{"sample", "logoff", "1", "09:40", "28"}, {on_board}, 1, "nobody is on line on node 1"},
      {{"sample", "logon", "1", "2", "24:00", "14400"}, {on_board}, 2, "TIME: a time of day"},
      {{"sample", "logon", "1", "2", "9:12", "14400"}, {on_board}, 2, "TIME: a time of day"},
      {{"sample", "logon", "1", "2", "09:12", "144000"}, {on_board}, 2, "SPEED: a connect speed"},
      {{"sample", "board", "logon", "1", "2", "09:12", "14400"},
       {on_board},
       2,
       "a call is played on the board of KESTREL_DRIVE_C"},
  };
  const std::string before = tree.Read("board/c/PCB/MAIN/CALLER1");
  const std::string other_sys = tree.Read("other/c/PCB/NODE1/PCBOARD.SYS");
  for (const Case& c : cases) {
    ProcessResult r = Kestrel(c.args, c.env, tree.root());
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.said)) << c.args.back();
  }
  EXPECT_EQ(tree.Read("board/c/PCB/MAIN/CALLER1"), before);
  EXPECT_EQ(tree.Read("full/x"), "a real board's file\n");
  EXPECT_EQ(tree.Read("other/c/PCB/NODE1/PCBOARD.SYS"), other_sys);
}

}  // namespace
}  // namespace nodlog
