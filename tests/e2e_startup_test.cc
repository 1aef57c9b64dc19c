// The start-up ends of the built program, each run as a process on a board in a temporary
// directory, its final screen read from the screen dump.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "frame_fixture.h"
#include "process.h"
#include "support/strings.h"

namespace nodlog {
namespace {

struct Dump {
  std::vector<std::string> text;   // 25 rows, UTF-8
  std::vector<std::string> attrs;  // 25 rows of 80 attribute bytes
};

Dump ReadDump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Dump dump;
  std::string line;
  for (int i = 0; i < 25 && std::getline(in, line); ++i) dump.text.push_back(line);
  std::getline(in, line);  // the empty line
  for (int i = 0; i < 25 && std::getline(in, line); ++i) {
    std::string attrs;
    for (size_t k = 0; k + 1 < line.size(); k += 2) {
      attrs.push_back(static_cast<char>(std::stoi(line.substr(k, 2), nullptr, 16)));
    }
    dump.attrs.push_back(attrs);
  }
  return dump;
}

class StartupTest : public testing::BoardTest {
 protected:
  struct Result {
    int status = -1;
    Dump screen;
  };

  // Runs the program in drive C's directory, so that the root of the current drive is the
  // board's. With `terminal` it runs on a pseudo-terminal that keeps pressing a key, so
  // that the waits for a key end at once.
  Result RunNodlog(const std::vector<std::string>& args, bool terminal = false) {
    const std::string dump_path = (dir_ / "screen.dump").string();
    std::filesystem::remove(dump_path);
    std::vector<std::string> env = platform_.environment;
    env.push_back("KESTREL_SCREEN_DUMP=" + dump_path);
    env.push_back("TERM=xterm");
    std::vector<std::string> argv{NODLOG_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    int master = -1;
    const pid_t pid = testing::StartProcess(argv, env, board_.DriveC().string(), "",
                                            terminal ? &master : nullptr);
    Result result;
    if (pid < 0) {
      ADD_FAILURE() << "cannot start " << NODLOG_BINARY;
      return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int wstatus = 0;
    for (;;) {
      pid_t done = waitpid(pid, &wstatus, WNOHANG);
      if (done == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        ADD_FAILURE() << "the program did not end";
        break;
      }
      if (master >= 0) {
        // Drain what the program draws and keep a key waiting for it.
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN) != 0) {
          char buf[4096];
          if (read(master, buf, sizeof buf) < 0) { /* the terminal closed */
          }
        }
        if (write(master, "x", 1) < 0) { /* the terminal closed */
        }
      } else {
        usleep(10000);
      }
    }
    if (master >= 0) close(master);
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.screen = ReadDump(dump_path);
    return result;
  }

  static void ExpectMessageScreen(const Result& r, const std::vector<std::string>& lines,
                                  const std::string& name) {
    EXPECT_EQ(r.status, 0) << name;
    ASSERT_EQ(r.screen.text.size(), 25u) << name;
    ASSERT_EQ(r.screen.attrs.size(), 25u) << name;
    for (size_t row = 0; row < 25; ++row) {
      const std::string want = row < lines.size() ? lines[row] : "";
      EXPECT_EQ(r.screen.text[row], FitField(want, 80)) << name << ", row " << row + 1;
      EXPECT_EQ(r.screen.attrs[row], std::string(80, '\x0F')) << name << ", row " << row + 1;
    }
  }
};

TEST_F(StartupTest, EndsOfTheStartUp) {
  const std::string not_configured = "KestrelKit v1.0 Auto Message NOT configured.  Exiting...";
  const std::string bad_options = "KestrelKit Not Configured!  Exiting...";
  const std::string good = board::StandardOptions("C:\\PCB\\BLT\\").Serialize();
  const std::string opt = "C:\\KESTREL\\Kestrel.opt";
  const std::string cfg = "C:\\KESTREL\\Kestrel.cfg";
  const std::string dat = "C:\\KESTREL\\Kestrel.dat";
  auto versioned = [&](const char* version) {
    std::string bytes = good;
    bytes.replace(0, 5, version);
    return bytes;
  };
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::vector<std::string> lines;
  } cases[] = {
      {"Kestrel.opt missing", [&] { std::filesystem::remove(board_.Host(opt)); }, {not_configured}},
      {"Kestrel.opt of 284 bytes",
       [&] { board_.WriteFile(opt, good.substr(0, 284)); },
       {not_configured}},
      {"Kestrel.opt of 286 bytes", [&] { board_.WriteFile(opt, good + " "); }, {bad_options}},
      {"version V1.0", [&] { board_.WriteFile(opt, versioned("V1.0 ")); }, {bad_options}},
      {"version v1.0x", [&] { board_.WriteFile(opt, versioned("v1.0x")); }, {bad_options}},
      {"Kestrel.dat missing",
       [&] { std::filesystem::remove(board_.Host(dat)); },
       {"KestrelKit Text File Not Found!", "File name : C:\\KESTREL\\Kestrel.dat", "Exiting"}},
      {"Kestrel.cfg missing", [&] { std::filesystem::remove(board_.Host(cfg)); }, {not_configured}},
      {"Kestrel.cfg of 86 bytes",
       [&] { board_.WriteFile(cfg, std::string(86, ' ')); },
       {not_configured}},
  };
  for (const Case& c : cases) {
    WriteStandardPackage();
    c.spoil();
    const std::string opt_before = board_.ReadFile(opt);
    ExpectMessageScreen(RunNodlog({"3:ON"}), c.lines, c.name);
    // Nothing is written but the empty Kestrel.cfg that the check creates.
    EXPECT_EQ(board_.ReadFile(opt), opt_before) << c.name;
    if (std::string(c.name) == "Kestrel.cfg missing") {
      EXPECT_TRUE(board_.Exists(cfg));
      EXPECT_EQ(board_.ReadFile(cfg), "");
    }
  }
}

TEST_F(StartupTest, HostPathInKestrelIsTheHomeDirectory) {
  WriteStandardPackage();
  std::filesystem::remove(board_.Host("C:\\KESTREL\\Kestrel.dat"));
  const std::string home = board_.Host("C:\\KESTREL").string();
  platform_.environment = board_.Environment("");
  platform_.environment.push_back("KESTREL=" + home);
  // Found through its upper-cased name: the names are matched without regard to case.
  ExpectMessageScreen(RunNodlog({"3:ON"}),
                      {"KestrelKit Text File Not Found!",
                       "File name : " + UpperCase(home) + "\\Kestrel.dat", "Exiting"},
                      "host path");
}

TEST_F(StartupTest, EmptyArgumentShowsTheSyntaxWindow) {
  WriteStandardPackage();
  const Result r = RunNodlog({}, /*terminal=*/true);
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.screen.text.size(), 25u);
  EXPECT_NE(r.screen.text[8].find("KestrelKit Who Called Command Line Syntax"), std::string::npos);
  EXPECT_NE(r.screen.text[10].find("  Nodlog NodeNumber:Action"), std::string::npos);
  EXPECT_EQ(r.screen.attrs[24], std::string(80, '\x1F'));  // the prompt's blank blue bar
}

TEST_F(StartupTest, InitializingStandsOnABlackScreenWhenTheRunStarts) {
  // A directory in place of Who.dat fails in the run before the status window is drawn; the
  // error box is drawn over the screen as the start-up left it.
  WriteStandardPackage();
  std::filesystem::create_directory(board_.Host("C:\\KESTREL\\Who.dat"));
  std::filesystem::create_directories(board_.Host("C:\\PCB\\NODE1"));  // for KESTREL.ERR
  const Result r = RunNodlog({"1:ON"}, /*terminal=*/true);
  EXPECT_EQ(r.status, 75);
  ASSERT_EQ(r.screen.text.size(), 25u);
  EXPECT_EQ(r.screen.text[0], FitField("Initalizing...", 80));
  EXPECT_EQ(r.screen.attrs[0], std::string(14, '\x0F') + std::string(66, '\0'));
  for (int row : {2, 5, 20}) {
    EXPECT_EQ(r.screen.text[row - 1], std::string(80, ' ')) << row;
    EXPECT_EQ(r.screen.attrs[row - 1], std::string(80, '\0')) << row;
  }
  EXPECT_NE(r.screen.text[11].find("Path/file access error opening:"), std::string::npos);
}

}  // namespace
}  // namespace nodlog
