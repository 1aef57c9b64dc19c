// The built program run as a process, as PCBoard runs it, on boards in temporary
// directories. The clock is fixed with libfaketime, which the tests require (tests/Tests.cmake).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/pcboard_files.h"
#include "logon_logoff_expected.h"
#include "nodlog_process.h"
#include "support/strings.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

using std::string_literals::operator""s;

const std::string kRule(77, '\xC4');

TEST(EndToEndTest, LogOnAndLogOffWriteWhoDatAndTheBulletin) {
  WhoBoard b(3);
  b.LogOn(2, 2, "14:35", "14400");
  const std::string dump = (b.root / "screen.txt").string();
  ASSERT_EQ(RunProcess(b, "2:ON", dump), 0);

  const std::string empty = "\xCA\x07"s + std::string(10, '\0') + std::string(55, ' ') + "\0\0"s;
  const std::string john = "\x41\x00"s + std::string(10, '\0') +
                           "JOHN DOE                 "
                           "SPRINGFIELD, IL         "
                           "\x14"
                           "14400"
                           "\x91\x01"s;
  EXPECT_EQ(b.WhoDat(), empty + john + empty);

  b.LogOff(2, 2, "14:50", 15);
  ASSERT_EQ(RunProcess(b, "2:OFF", dump), 0);
  EXPECT_EQ(b.WhoDat(), WhoDatAfterLogOnAndOffOfNode2());
  EXPECT_EQ(b.Bulletin(2), BulletinAfterLogOnAndOffOfNode2());

  // The final screen of the log-off: the window stays, " Done! " on its status row.
  std::ifstream in(dump);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  ASSERT_GE(lines.size(), 25u);
  EXPECT_NE(lines[15].find(" Done! "), std::string::npos) << lines[15];
  EXPECT_NE(lines[10].find("JOHN DOE"), std::string::npos) << lines[10];
}

TEST(EndToEndTest, AMissingPcboardSysEndsWithStatusFive) {
  WhoBoard b(3);
  std::filesystem::remove(b.board.Host(WhoBoard::NodeDir(2) + "\\PCBOARD.SYS"));
  const std::string dump = (b.root / "screen.txt").string();
  EXPECT_EQ(RunProcess(b, "2:OFF", dump, 40), 5);
  std::ifstream in(dump);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(second, FitField("  C:\\PCB\\NODE2\\PCBOARD.SYS was not found.", 80));
  EXPECT_FALSE(b.board.Exists(WhoBoard::BulletinFile(2)));
}

TEST(EndToEndTest, AnEndOtherThanACompletedRunLeavesOneLineOnStandardError) {
  WhoBoard b(3);
  b.LogOn(1, 2);
  std::filesystem::remove(b.board.Host(WhoBoard::NodeDir(2) + "\\PCBOARD.SYS"));
  const std::string errors = (b.root / "errors.txt").string();
  auto read_errors = [&] {
    std::ifstream in(errors, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(Wait(Start(b, "2:ON", "", 40, errors)), 5);
  EXPECT_EQ(read_errors(), "nodlog: node 2: C:\\PCB\\NODE2\\PCBOARD.SYS not found (exit 5)\n");
  EXPECT_EQ(Wait(Start(b, "1:ON", "", 40, errors)), 0);
  EXPECT_EQ(read_errors(), "");

  // On a terminal the screen says it, and nothing is added.
  int master = -1;
  const pid_t pid = Start(b, "2:ON", "", 40, "", &master);
  ASSERT_GT(pid, 0);
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) shown.append(buf, n);
  close(master);
  EXPECT_EQ(Wait(pid), 5);
  EXPECT_NE(shown.find("PCBOARD.SYS was not found."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("nodlog:"), std::string::npos) << shown;
}

// A path in a data file is a DOS path: a leading `/` is a separator, rooted on drive C:
// here, never a host path. Files of the same names outside the drive are neither read nor
// written.
TEST(EndToEndTest, PathsInDataFilesStayOnTheDrives) {
  struct Case {
    const char* what;
    std::string field;  // "users", "pcboard_dir" or "bulletin_dir"
    std::string value;  // "@" stands for the host directory outside the drive
    int status;
  };
  const std::vector<Case> cases = {
      {"USERS as a host path", "users", "@/USERS", 5},
      {"USERS rooted with /", "users", "/PCB/MAIN/USERS", 0},
      {"PCBoard directory as a host path", "pcboard_dir", "@/NODE1", 5},
      {"PCBoard directory rooted with /", "pcboard_dir", "/PCB/NODE1", 0},
      {"bulletin directory as a host path", "bulletin_dir", "@/BLT/", 76},
      {"bulletin directory rooted with /", "bulletin_dir", "/PCB/BLT/", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WhoBoard b(1);
    b.LogOn(1, 2);
    // Outside drive C: a USERS file, a node directory and a bulletin directory of their own.
    const std::filesystem::path outside = b.root / "host";
    board::Board host(outside);
    host.WriteFile("\\USERS", b.board.ReadFile(WhoBoard::kUsersPath));
    host.WriteFile("\\NODE1\\PCBOARD.DAT", b.board.ReadFile("C:\\PCB\\NODE1\\PCBOARD.DAT"));
    host.WriteFile("\\NODE1\\PCBOARD.SYS", b.board.ReadFile("C:\\PCB\\NODE1\\PCBOARD.SYS"));
    std::filesystem::create_directories(outside / "BLT");
    std::string value = c.value;
    if (value[0] == '@') value = outside.string() + value.substr(1);

    if (c.field == "users") {
      board::PcboardDat dat;
      dat.users_path = value;
      dat.caller_log_path = WhoBoard::kCallerLogPath;
      dat.caller_log_suffix = "1";
      board::WritePcboardDat(b.board, WhoBoard::NodeDir(1), dat);
    } else if (c.field == "pcboard_dir") {
      b.board.WriteNodeConfig(WhoBoard::kHome, {value});
    } else {
      b.board.WriteOptions(WhoBoard::kHome, board::StandardOptions(value));
    }
    const auto outside_before = [&] {
      std::vector<std::string> all;
      for (const auto& e : std::filesystem::recursive_directory_iterator(outside)) {
        all.push_back(e.path().string() + " " +
                      std::to_string(e.is_regular_file() ? e.file_size() : 0));
      }
      std::sort(all.begin(), all.end());
      return all;
    };
    const std::vector<std::string> before = outside_before();

    EXPECT_EQ(RunProcess(b, "1:ON", "", 100), c.status);
    const bool logged = b.board.Exists(WhoBoard::BulletinFile(1)) &&
                        b.Bulletin(1).find("JOHN DOE") != std::string::npos;
    EXPECT_EQ(logged, c.status == 0);
    EXPECT_EQ(outside_before(), before);
  }
}

}  // namespace
}  // namespace nodlog::testing
