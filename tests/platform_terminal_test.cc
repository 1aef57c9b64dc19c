// The host platform's rendering in a real terminal: a program of ours runs in a tmux pane
// of 80x25, and the pane's cells are read back with their colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal_posix.h"
#include "platform_temp_tree.h"
#include "process.h"
#include "tmux_capture.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using testing::TempTree;
using testing::WhoBoard;

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A tmux server of its own, with one pane of `cols` x `rows` running `command`.
class TmuxPane {
 public:
  TmuxPane(const TempTree& tree, const std::string& command, int cols = 80, int rows = 25)
      : tmux_(std::string(NODLOG_TMUX) + " -S " + Quote(tree.Path("tmux.sock")) +
              " -f /dev/null ") {
    Run(tmux_ + "new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        Quote(command) + " 2>&1");
  }
  ~TmuxPane() { Run(tmux_ + "kill-server 2>/dev/null"); }

  std::string Capture(bool colours) {
    return Run(tmux_ + "capture-pane -p" + (colours ? " -e" : "") + " 2>/dev/null");
  }
  void SendKeys(const std::string& keys) { Run(tmux_ + "send-keys " + keys); }
  std::string Cursor() { return Run(tmux_ + "display -p '#{cursor_x},#{cursor_y}'"); }

 private:
  std::string tmux_;
};

// Waits (up to 10 s) until the file exists and is not empty.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    if (!content.empty() && content.back() == '\n') return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

// Shell words that, after the program, write the terminal's modes and the program's exit
// status to `file` (complete once it appears), then keep the pane open.
std::string ThenRecordModes(const std::string& file) {
  std::string tmp = Quote(file + ".tmp");
  return "; s=$?; stty -a > " + tmp + "; echo \"status $s\" >> " + tmp + "; mv " + tmp + " " +
         Quote(file) + "; sleep 30";
}

// The local modes that raw mode turns off are on again.
void ExpectCookedModes(const std::string& stty) {
  ASSERT_FALSE(stty.empty()) << "no terminal modes recorded";
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-icanon"), std::string::npos) << stty;
  EXPECT_EQ(stty.find("-echo "), std::string::npos) << stty;
  EXPECT_NE(stty.find(" icrnl"), std::string::npos) << stty;
  EXPECT_NE(stty.find("susp = ^Z"), std::string::npos) << stty;
}

class TerminalTest : public ::testing::Test {
 protected:
  TempTree tree;
};

TEST_F(TerminalTest, BoxCharactersColoursAndGlyphsReachTheTerminal) {
  std::string after = tree.Path("after");
  TmuxPane pane(tree, std::string(NODLOG_RENDER_DEMO) + ThenRecordModes(after));
  std::string stty = WaitForFile(after);
  ExpectCookedModes(stty);
  EXPECT_NE(stty.find("status 0"), std::string::npos);

  std::vector<std::string> text;
  std::stringstream plain(pane.Capture(false));
  for (std::string line; std::getline(plain, line);) text.push_back(line);
  ASSERT_GE(text.size(), 8u);
  EXPECT_EQ(text[1], "    ╔═══ Demo ═══╗");
  EXPECT_EQ(text[2], "    ║ blink      ║");
  EXPECT_EQ(text[3], "    ╚════════════╝");
  EXPECT_EQ(text[5], "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂");
  EXPECT_EQ(text[7], "END");

  auto rows = testing::ParseTmuxCapture(pane.Capture(true));
  ASSERT_GE(rows.size(), 8u);
  ASSERT_GE(rows[2].size(), 18u);
  struct Case {
    size_t row, col;  // from 0
    const char* glyph;
    int attr;
  };
  const std::vector<Case> cases = {
      {1, 4, "╔", 0x1F}, {1, 9, "D", 0x1F},  {2, 4, "║", 0x1F},
      {2, 6, "b", 0x84}, {2, 14, " ", 0x1E}, {2, 17, "║", 0x1F},
      {5, 0, "☺", 0x0A}, {5, 31, "⌂", 0x0A}, {7, 0, "E", 0x07},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.col, rows[c.row].size()) << testing::RowText(rows[c.row]);
    EXPECT_EQ(rows[c.row][c.col].glyph, c.glyph) << c.row << "," << c.col;
    EXPECT_EQ(rows[c.row][c.col].Attribute(), c.attr) << c.row << "," << c.col;
  }
  // The cursor stays where the program put it (row 10, column 3).
  EXPECT_EQ(pane.Cursor(), "2,9\n");
}

TEST_F(TerminalTest, RawKeysAndSignalEndRestoresTheTerminal) {
  std::string pid_file = tree.Path("pid");
  std::string after = tree.Path("after");
  std::string key_file = tree.Path("keys");
  TmuxPane pane(tree, std::string(NODLOG_RENDER_DEMO) + " " + Quote(pid_file) + " " +
                          Quote(key_file) + ThenRecordModes(after));
  std::string pid = WaitForFile(pid_file);
  ASSERT_FALSE(pid.empty()) << "the demo did not start";
  // Keys arrive one by one, unechoed, Enter as CR, a cursor key as one key.
  pane.SendKeys("x Enter Up z");
  std::string keys;
  for (int i = 0; i < 500 && keys != "120 13 27 122 "; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(key_file);
    keys.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(keys, "120 13 27 122 ");
  ASSERT_EQ(kill(static_cast<pid_t>(std::stol(pid)), SIGTERM), 0);
  std::string stty = WaitForFile(after);
  ExpectCookedModes(stty);
  EXPECT_NE(stty.find("status 143"), std::string::npos) << stty.substr(stty.rfind("status"));
}

// Shell words that run nodlog with `args` on the board, from its drive C, after writing the
// shell's process id (which becomes the program's) to `pid_file`.
std::string NodlogCommand(const WhoBoard& board, const std::string& args,
                          const std::string& pid_file, std::vector<std::string> env = {}) {
  for (const std::string& e : board.board.Environment("C:\\KESTREL")) env.push_back(e);
  std::string inner = "echo $$ > " + Quote(pid_file) + "; cd " +
                      Quote(board.board.DriveC().string()) + " && exec env";
  for (const std::string& e : env) inner += " " + Quote(e);
  inner += " " + std::string(NODLOG_BINARY) + args;
  return "sh -c " + Quote(inner);
}

// The lines of a screen dump's text part or of a pane capture, without trailing blanks.
std::vector<std::string> TrimmedLines(const std::string& text, size_t count) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; lines.size() < count && std::getline(in, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// The first `n` characters of a UTF-8 line.
std::string FirstGlyphs(const std::string& line, size_t n) {
  size_t at = 0;
  for (size_t glyphs = 0; at < line.size() && glyphs < n; ++glyphs) {
    do {
      ++at;
    } while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80);
  }
  return line.substr(0, at);
}

TEST_F(TerminalTest, SmallTerminalShowsTheScreenCutToIt) {
  WhoBoard board(1);
  board.LogOn(1, 2);
  const std::string dump = tree.Path("dump");
  const std::string after = tree.Path("after");
  std::vector<std::string> env = testing::FakedClock("+0 x40");
  env.push_back("KESTREL_SCREEN_DUMP=" + dump);
  env.push_back("TERM=xterm");
  TmuxPane pane(tree, NodlogCommand(board, " 1:ON", tree.Path("pid"), env) + ThenRecordModes(after),
                60, 20);
  const std::string stty = WaitForFile(after);
  ExpectCookedModes(stty);
  EXPECT_NE(stty.find("status 0"), std::string::npos);

  std::ifstream in(dump);
  const std::string dumped((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> want;
  for (const std::string& line : TrimmedLines(dumped, 20)) {
    std::string cut = FirstGlyphs(line, 60);
    cut.erase(cut.find_last_not_of(' ') + 1);
    want.push_back(cut);
  }
  ASSERT_EQ(want.size(), 20u);
  // The run ended with the caller on screen, so the comparison is not of blank screens.
  EXPECT_NE(dumped.find("JOHN DOE"), std::string::npos);
  EXPECT_EQ(TrimmedLines(pane.Capture(false), 20), want);
}

TEST_F(TerminalTest, SignalEndsLeaveTheModesAndThePromptBelowTheScreen) {
  struct Case {
    int signal;
    int rows;       // of the pane
    int status;     // of the program, as the shell sees it
    size_t prompt;  // the pane line (from 0) where the prompt starts
  } cases[] = {
      {SIGINT, 25, 130, 24},   // the screen fills the pane: it scrolls up one line
      {SIGTERM, 30, 143, 25},  // the line below the screen
      {SIGHUP, 25, 129, 24},  {SIGSEGV, 25, 139, 24}, {SIGABRT, 25, 134, 24},
  };
  WhoBoard board(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    TempTree files;
    const std::string pid_file = files.Path("pid");
    const std::string after = files.Path("after");
    // Without an argument the syntax window waits in its prompt for up to 5 seconds.
    TmuxPane pane(files,
                  // The shell's own report of a crash would take a line of the pane.
                  "exec 2>/dev/null; " + NodlogCommand(board, "", pid_file, {"TERM=xterm"}) +
                      "; s=$?; printf PROMPT; (exit $s)" + ThenRecordModes(after),
                  80, c.rows);
    const std::string pid = WaitForFile(pid_file);
    ASSERT_FALSE(pid.empty());
    std::string shown;
    for (int i = 0; i < 250 && shown.find("Press a key to continue") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      shown = pane.Capture(false);
    }
    ASSERT_NE(shown.find("Press a key to continue"), std::string::npos) << shown;
    ASSERT_EQ(kill(static_cast<pid_t>(std::stol(pid)), c.signal), 0);
    const std::string stty = WaitForFile(after);
    ExpectCookedModes(stty);
    EXPECT_NE(stty.find("status " + std::to_string(c.status)), std::string::npos)
        << stty.substr(stty.rfind("status"));
    const std::vector<std::string> lines = TrimmedLines(pane.Capture(false), 40);
    ASSERT_GT(lines.size(), c.prompt) << pane.Capture(false);
    EXPECT_EQ(lines[c.prompt], "PROMPT") << pane.Capture(false);
    // Above it, the screen's last row as it was drawn.
    EXPECT_NE(lines[c.prompt - 1].find("Press a key to continue"), std::string::npos)
        << pane.Capture(false);
  }
}

TEST_F(TerminalTest, TerminateGivesTheTerminalItsModesBack) {
  std::string after = tree.Path("after");
  TmuxPane pane(tree, std::string(NODLOG_RENDER_DEMO) + " terminate" + ThenRecordModes(after));
  std::string stty = WaitForFile(after);
  ExpectCookedModes(stty);
  EXPECT_NE(stty.find("status 134"), std::string::npos) << stty.substr(stty.rfind("status"));
}

// Without a terminal there is nothing to put back at a signal: the program sets no handler,
// and every signal keeps the disposition it was started with, an ignored one included.
TEST(TerminalWithoutTtyTest, SetsNoSignalHandler) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    signal(SIGHUP, SIG_IGN);
    // The dispositions the process started with (the sanitizers' runtime sets its own for
    // SIGSEGV and others): none may change.
    constexpr int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGSEGV, SIGABRT};
    void (*before[std::size(kSignals)])(int);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction was {};
      sigaction(kSignals[i], nullptr, &was);
      before[i] = was.sa_handler;
    }
    int wrong = 0;
    {
      PosixTerminal terminal;
      for (size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction now {};
        sigaction(kSignals[i], nullptr, &now);
        wrong += now.sa_handler != before[i];
      }
      struct sigaction hup {};
      sigaction(SIGHUP, nullptr, &hup);
      wrong += hup.sa_handler != SIG_IGN;
      raise(SIGHUP);  // ignored: the run goes on
    }
    _exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace nodlog
