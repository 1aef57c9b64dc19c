#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform_temp_tree.h"
#include "process.h"

namespace nodlog {
namespace {

using testing::StartProcess;
using testing::TempTree;
using testing::WaitProcess;

// The board builder's command line: options are never taken for a directory to write into.
TEST(MakeBoardCommandLine, OptionsAreNeverDirectories) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;  // the start of standard error
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, ""},
      {{"-h"}, 0, ""},
      {{"--nodes", "3"}, 2, "make_board: unknown option: --nodes\nusage: make_board DIR"},
      {{"logon", "-x", "1", "2", "14:00", "2400"}, 2, "make_board: unknown option: -x\n"},
      {{"board", "-3"}, 1, "make_board: nodes from 1 to 32767\n"},
      {{"detail", "board", "9", "Carrier Lost ..."},
       1,
       "make_board: no caller log of node 9 on the board\n"},
      {{"board"}, 0, ""},
  };
  for (const Case& c : cases) {
    TempTree tree;
    std::vector<std::string> argv{NODLOG_MAKE_BOARD_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string errors = tree.Path("errors");
    EXPECT_EQ(WaitProcess(StartProcess(argv, {}, tree.root(), errors)), c.status) << c.args[0];
    EXPECT_EQ(tree.Read("errors").substr(0, c.error.size()), c.error) << c.args[0];
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(tree.root())) {
      if (entry.path().filename() != "errors") made.push_back(entry.path().filename());
    }
    EXPECT_EQ(made, c.args == std::vector<std::string>{"board"} ? std::vector<std::string>{"board"}
                                                                : std::vector<std::string>{})
        << c.args[0];
  }
}

}  // namespace
}  // namespace nodlog
