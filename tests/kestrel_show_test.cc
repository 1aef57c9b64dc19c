// kestrel show of a bulletin that the built nodlog wrote: the terminal rendering read back
// from tmux, and the HTML page as headless Chromium paints it, read back from a screenshot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "headless_chromium.h"
#include "platform_temp_tree.h"
#include "process.h"
#include "tmux_capture.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using testing::ChromiumFlags;
using ::testing::HasSubstr;
using testing::kToolEnv;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempTree;
using testing::WhoBoard;

// One screen cell: its UTF-8 glyph and its PC colours (foreground 0-15, background 0-7).
struct ScreenCell {
  std::string glyph;
  int fg = 7;
  int bg = 0;
  bool blink = false;
  bool operator==(const ScreenCell&) const = default;
};
using Rows = std::vector<std::vector<ScreenCell>>;

// The VGA palette, as a person would check it against a chart: the PC colour of 0xRRGGBB.
int PcFromRgb(uint32_t rgb) {
  static constexpr uint32_t kPalette[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    if (rgb == kPalette[i]) return i;
  }
  return -1;
}

// The terminal's pane as screen cells, its default colours taken as the PC's 7 on 0.
Rows ParseTmux(const std::string& captured) {
  Rows rows;
  for (const testing::CapturedRow& captured_row : testing::ParseTmuxCapture(captured)) {
    std::vector<ScreenCell>& row = rows.emplace_back();
    for (const testing::CapturedCell& c : captured_row) {
      row.push_back({c.glyph, c.fg < 0 ? 7 : c.fg, c.bg < 0 ? 0 : c.bg, c.blink});
    }
  }
  return rows;
}

std::string RowText(const std::vector<ScreenCell>& row) {
  std::string s;
  for (const auto& c : row) s += c.glyph;
  return s;
}

// Runs `argv` in a detached tmux session of 80 x 40 cells and returns the pane, with its
// colours, once `ready` shows on it.
std::string InTmux(const std::string& socket_dir, const std::string& command,
                   const std::string& ready) {
  std::vector<std::string> env = kToolEnv;
  env.push_back("TMUX_TMPDIR=" + socket_dir);
  env.push_back("TERM=xterm-256color");
  const std::string tmux = NODLOG_TMUX;
  RunProcess({tmux, "-u", "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "40", "-s",
              "show", command + "; sleep 30"},
             env);
  std::string pane;
  for (int i = 0; i < 100 && pane.find(ready) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pane = RunProcess({tmux, "-u", "capture-pane", "-p", "-e", "-N", "-t", "show"}, env).out;
  }
  RunProcess({tmux, "kill-server"}, env);
  return pane;
}

class ShowTest : public ::testing::Test {
 protected:
  // A bulletin as nodlog writes it: a header, a log-on and a log-off on node 1.
  ShowTest() : board_(1) {
    std::vector<std::string> env = board_.board.Environment("C:\\KESTREL");
    for (std::string& e : testing::FakedClock("+0 x50")) env.push_back(std::move(e));
    board_.LogOn(1, 2);
    on_ = RunProcess({NODLOG_BINARY, "1:ON"}, env, board_.root.string()).status;
    board_.LogOff(1, 2);
    off_ = RunProcess({NODLOG_BINARY, "1:OFF"}, env, board_.root.string()).status;
    bulletin_ = board_.board.Host(WhoBoard::BulletinFile(1)).string();
  }
  WhoBoard board_;
  int on_ = -1, off_ = -1;
  std::string bulletin_;
};

TEST_F(ShowTest, TheBrowserPaintsEveryCellInTheTerminalsColours) {
  ASSERT_EQ(on_, 0);
  ASSERT_EQ(off_, 0);
  TempTree tree;

  std::string pane =
      InTmux(tree.root(), std::string(KESTREL_BINARY) + " show " + bulletin_, "Min used");
  Rows terminal = ParseTmux(pane);
  ASSERT_GE(terminal.size(), 13u) << pane;
  // What a caller sees, written out: the frame and the two lines of the call.
  const std::vector<std::string> expected_text = {
      "",
      "        KestrelKit v1.0  Who Called - ",
      "",
      "┌─────────────────────────────────────────────────────────────────────────────┐",
      "│                              Who Called Node 1                              │",
  };
  for (size_t r = 0; r < expected_text.size(); ++r) {
    EXPECT_EQ(RowText(terminal[r]).substr(0, expected_text[r].size()), expected_text[r]);
  }
  std::string all;
  for (const auto& row : terminal) all += RowText(row) + "\n";
  EXPECT_THAT(all,
              HasSubstr("│ JOHN DOE                 SPRINGFIELD, IL          14:35   14400   20"));
  EXPECT_THAT(all, HasSubstr("│           Time off : "));
  // The colours of the frame: bright cyan bar, blue corner, the blue title bar.
  EXPECT_EQ(terminal[3][0], (ScreenCell{"┌", 11, 0, false}));
  EXPECT_EQ(terminal[3][78], (ScreenCell{"┐", 1, 0, false}));
  EXPECT_EQ(terminal[1][79], (ScreenCell{" ", 15, 1, false}));

  // The page as Chromium paints it, kept with the test's output for a person to look at.
  const std::string page = tree.Path("Who1.html");
  ProcessResult made = RunProcess({KESTREL_BINARY, "show", bulletin_, "--html", page}, kToolEnv);
  ASSERT_EQ(made.status, 0) << made.err;
  std::filesystem::path shots = std::filesystem::path(NODLOG_BUILD_DIR) / "test-output";
  std::filesystem::create_directories(shots);
  const std::string png = (shots / "kestrel_show.png").string();
  std::filesystem::remove(png);
  std::vector<std::string> shot = ChromiumFlags(tree.Path("profile"));
  shot.insert(shot.end(), {"--hide-scrollbars", "--window-size=900,500", "--screenshot=" + png,
                           "file://" + page});
  ProcessResult took = RunProcess(shot, kToolEnv);
  ASSERT_EQ(took.status, 0) << took.err;
  const testing::Picture picture = testing::ReadPng(png);
  ASSERT_EQ(picture.width, 900) << png;
  std::cout << "screenshot: " << png << "\n";

  // The page's grid: the body's margin of 1em (16 px), rows of the 16 px font at line-height
  // 1, columns of DejaVu Sans Mono's advance (1233/2048 em). The centre of a blank cell shows
  // its background, which must be the colour the terminal gives that cell.
  const double cell_width = 16.0 * 1233 / 2048;
  size_t blanks = 0, coloured = 0;
  for (size_t r = 0; r < terminal.size(); ++r) {
    const int y = static_cast<int>(16 + 16 * r + 8);
    for (size_t c = 0; c < terminal[r].size() && c < 80 && y < picture.height; ++c) {
      const ScreenCell& cell = terminal[r][c];
      if (cell.glyph != " ") continue;
      const int x = static_cast<int>(16 + (static_cast<double>(c) + 0.5) * cell_width);
      ++blanks;
      coloured += cell.bg != 0;
      EXPECT_EQ(PcFromRgb(picture.At(x, y)), cell.bg)
          << "row " << r + 1 << " column " << c + 1 << " shows " << std::hex << picture.At(x, y);
    }
  }
  EXPECT_GT(blanks, 400u);
  EXPECT_GT(coloured, 20u);  // the title bar's blue, not only the black around it
}

// The bulletin named as nodlog names it: a DOS path through the drive mapping, whatever its
// case, or the node's number; a host path from / as it stands. Each shows the same page.
TEST(KestrelShow, FindsTheBulletinAsNodlogDoes) {
  WhoBoard board(2);
  board.LogOn(1, 2);
  ASSERT_EQ(board.Run("1:ON"), 0);
  std::vector<std::string> env = board.board.Environment("C:\\KESTREL");
  auto show = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {KESTREL_BINARY, "show", "--color", "never"});
    return RunProcess(args, env, board.root.string());
  };
  ProcessResult host = show({board.board.Host(WhoBoard::BulletinFile(1)).string()});
  ASSERT_EQ(host.status, 0) << host.err;
  EXPECT_THAT(host.out, HasSubstr("JOHN DOE"));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"C:\\PCB\\BLT\\Who1.BLT"}, {"c:\\pcb\\blt\\WHO1.blt"}, {"--node", "1"}}) {
    ProcessResult r = show(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, host.out) << args[0];
  }
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } faults[] = {
      {{"--node", "2"}, 1, "kestrel show: C:\\PCB\\BLT\\Who2.BLT ("},
      {{"D:\\Who1.BLT"},
       1,
       "kestrel show: D:\\Who1.BLT: drive D: is not mapped (set KESTREL_DRIVE_D to its host "
       "directory)\n"},
      {{}, 2, "kestrel show: FILE or --node is required (kestrel show --help)\n"},
      {{"Who1.BLT", "--node", "1"}, 2, "kestrel show: FILE excludes --node"},
  };
  for (const auto& f : faults) {
    ProcessResult r = show(f.args);
    EXPECT_EQ(r.status, f.status) << f.said;
    EXPECT_THAT(r.err, HasSubstr(f.said));
  }
}

TEST(KestrelShow, RefusesWhatIsNoBulletin) {
  TempTree tree;
  struct Case {
    std::string bytes;  // empty: no file
    std::string said;
  } cases[] = {
      {"", "not found"},
      {"\r\n", "holds 2 bytes"},
      {std::string("@X0F@CLS@\r\nJOHN") + '\0' + "DOE\r\n", "holds a NUL byte at offset 15"},
      {"@X0F@CLS@\r\n@X0B\xB3@X0F JOHN DOE   SPRING", "ends inside a line"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(tree.Path("Who1.BLT"));
    if (!c.bytes.empty()) tree.Write("Who1.BLT", c.bytes);
    ProcessResult r = RunProcess(
        {KESTREL_BINARY, "show", tree.Path("Who1.BLT"), "--html", tree.Path("out.html")}, kToolEnv);
    EXPECT_EQ(r.status, 1) << c.said;
    EXPECT_THAT(r.err, HasSubstr("Who1.BLT: " + c.said));
    EXPECT_FALSE(std::filesystem::exists(tree.Path("out.html")));
  }
}

}  // namespace
}  // namespace nodlog
