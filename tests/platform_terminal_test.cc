// The host platform's rendering in a real terminal: a program of ours runs in a tmux pane
// of 80x25, and the pane's cells are read back with their colours.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform_temp_tree.h"

namespace nodlog {
namespace {

using testing::TempTree;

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

// One shown cell: its glyph (UTF-8) and the PC attribute its SGR state stands for.
struct ShownCell {
  std::string glyph;
  int attr = -1;  // -1: the terminal's default colours
};

// Reads `tmux capture-pane -e` output into rows of cells. SGR codes are interpreted back
// into PC attributes (ANSI red 1 = PC 4, bright 90-97 = PC 8-15, blink 5 = bit 7).
std::vector<std::vector<ShownCell>> ParseCapture(const std::string& capture) {
  static constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<std::vector<ShownCell>> rows(1);
  int fg = -1, bg = -1;
  bool blink = false;
  for (size_t i = 0; i < capture.size();) {
    unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = capture.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      std::string params = capture.substr(i + 2, end - i - 2);
      if (capture[end] == 'm') {
        std::stringstream ss(params.empty() ? "0" : params);
        std::string part;
        while (std::getline(ss, part, ';')) {
          int n = part.empty() ? 0 : std::stoi(part);
          if (n == 0) {
            fg = bg = -1;
            blink = false;
          } else if (n >= 30 && n <= 37) {
            fg = kPcOfAnsi[n - 30];
          } else if (n >= 90 && n <= 97) {
            fg = 8 + kPcOfAnsi[n - 90];
          } else if (n >= 40 && n <= 47) {
            bg = kPcOfAnsi[n - 40];
          } else if (n == 5) {
            blink = true;
          } else if (n == 25) {
            blink = false;
          } else if (n == 39) {
            fg = -1;
          } else if (n == 49) {
            bg = -1;
          }
        }
      }
      i = end + 1;
      continue;
    }
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ShownCell cell{capture.substr(i, len), -1};
    if (fg >= 0 && bg >= 0) cell.attr = (blink ? 0x80 : 0) | bg << 4 | fg;
    rows.back().push_back(cell);
    i += len;
  }
  return rows;
}

std::string RowText(const std::vector<ShownCell>& row) {
  std::string s;
  for (const ShownCell& c : row) s += c.glyph;
  return s;
}

// A tmux server of its own, with one 80x25 pane running `command`.
class TmuxPane {
 public:
  TmuxPane(const TempTree& tree, const std::string& command)
      : tmux_(std::string(NODLOG_TMUX) + " -S " + Quote(tree.Path("tmux.sock")) +
              " -f /dev/null ") {
    Run(tmux_ + "new-session -d -x 80 -y 25 " + Quote(command) + " 2>&1");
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

  auto rows = ParseCapture(pane.Capture(true));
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
    ASSERT_LT(c.col, rows[c.row].size()) << RowText(rows[c.row]);
    EXPECT_EQ(rows[c.row][c.col].glyph, c.glyph) << c.row << "," << c.col;
    EXPECT_EQ(rows[c.row][c.col].attr, c.attr) << c.row << "," << c.col;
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

}  // namespace
}  // namespace nodlog
