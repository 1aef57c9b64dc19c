// kestrel show of a bulletin that the built nodlog wrote: the terminal rendering read back
// from tmux, the HTML page read back from headless Chromium, cell for cell.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform_temp_tree.h"
#include "process.h"
#include "tmux_capture.h"
#include "who_board_fixture.h"

namespace nodlog {
namespace {

using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::RunProcess;
using testing::TempTree;
using testing::WhoBoard;

const std::vector<std::string> kToolEnv = {"PATH=/usr/bin:/bin", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

// One screen cell: its UTF-8 glyph and its PC colours (foreground 0-15, background 0-7).
struct ScreenCell {
  std::string glyph;
  int fg = 7;
  int bg = 0;
  bool blink = false;
  bool operator==(const ScreenCell&) const = default;
};
using Rows = std::vector<std::vector<ScreenCell>>;

// The VGA palette, as a person would check it against a chart.
int PcFromHex(const std::string& hex) {
  static const char* kHex[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                 "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                 "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
  for (int i = 0; i < 16; ++i) {
    if (hex == kHex[i]) return i;
  }
  return -1;
}

size_t Utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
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

std::string DecodeEntities(std::string s) {
  const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\u00A0"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kEntities) {
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, strlen(from), to);
  }
  return s;
}

// The <pre id="screen"> of the DOM that Chromium built: spans of one colour each.
Rows ParseDom(const std::string& dom) {
  size_t start = dom.find("<pre id=\"screen\">");
  size_t end = dom.find("</pre>", start);
  std::string pre = dom.substr(start, end - start);
  Rows rows(1);
  std::regex span(
      R"(<span( class="blink")? style="color:\s*(#[0-9A-F]{6});\s*background-color:\s*(#[0-9A-F]{6});?">([^<]*)</span>|\n)");
  for (std::sregex_iterator it(pre.begin(), pre.end(), span), last; it != last; ++it) {
    const std::smatch& m = *it;
    if (m.str(0) == "\n") {
      rows.emplace_back();
      continue;
    }
    std::string text = DecodeEntities(m.str(4));
    for (size_t i = 0; i < text.size();) {
      size_t len = Utf8Length(static_cast<unsigned char>(text[i]));
      rows.back().push_back(
          {text.substr(i, len), PcFromHex(m.str(2)), PcFromHex(m.str(3)), m[1].matched});
      i += len;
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

std::vector<std::string> ChromiumFlags(const std::string& profile) {
  std::vector<std::string> flags = {NODLOG_CHROMIUM,
                                    "--headless",
                                    "--disable-gpu",
                                    "--disable-quic",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + profile};
  if (geteuid() == 0) flags.push_back("--no-sandbox");
  return flags;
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

TEST_F(ShowTest, TerminalAndBrowserShowTheSameCells) {
  ASSERT_EQ(on_, 0);
  ASSERT_EQ(off_, 0);
  TempTree tree;

  std::string pane =
      InTmux(tree.root(), std::string(KESTREL_BINARY) + " show " + bulletin_, "Min used");
  Rows terminal = ParseTmux(pane);
  ASSERT_GE(terminal.size(), 13u) << pane;

  const std::string page = tree.Path("Who1.html");
  ProcessResult made = RunProcess({KESTREL_BINARY, "show", bulletin_, "--html", page}, kToolEnv);
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<std::string> dump_dom = ChromiumFlags(tree.Path("profile"));
  dump_dom.insert(dump_dom.end(), {"--dump-dom", "file://" + page});
  ProcessResult dom = RunProcess(dump_dom, kToolEnv);
  ASSERT_EQ(dom.status, 0) << dom.err;
  Rows browser = ParseDom(dom.out);

  // What a caller sees, written out: the frame and the two lines of the call.
  const std::vector<std::string> expected_text = {
      "",
      "        KestrelKit v1.0  Who Called - ",
      "",
      "┌─────────────────────────────────────────────────────────────────────────────┐",
      "│                              Who Called Node 1                              │",
  };
  for (size_t r = 0; r < expected_text.size(); ++r) {
    EXPECT_EQ(RowText(browser[r]).substr(0, expected_text[r].size()), expected_text[r]);
  }
  std::string all;
  for (const auto& row : browser) all += RowText(row) + "\n";
  EXPECT_THAT(all,
              HasSubstr("│ JOHN DOE                 SPRINGFIELD, IL          14:35   14400   20"));
  EXPECT_THAT(all, HasSubstr("│           Time off : "));

  // Cell for cell: every glyph and colour of the page is the terminal's.
  ASSERT_LE(browser.size(), terminal.size());
  for (size_t r = 0; r < browser.size(); ++r) {
    ASSERT_EQ(browser[r].size(), 80u) << "row " << r;
    std::vector<ScreenCell> row = terminal[r];
    row.resize(80, ScreenCell{" ", 7, 0, false});
    for (size_t c = 0; c < 80; ++c) {
      EXPECT_EQ(browser[r][c], row[c])
          << "row " << r + 1 << " column " << c + 1 << ": \"" << browser[r][c].glyph << "\" "
          << browser[r][c].fg << " on " << browser[r][c].bg << " against \"" << row[c].glyph
          << "\" " << row[c].fg << " on " << row[c].bg;
    }
  }
  // The colours of the frame: bright cyan bar, blue corner, the blue title bar.
  EXPECT_EQ(browser[3][0], (ScreenCell{"┌", 11, 0, false}));
  EXPECT_EQ(browser[3][78], (ScreenCell{"┐", 1, 0, false}));
  EXPECT_EQ(browser[1][79], (ScreenCell{" ", 15, 1, false}));

  // A picture for a person, kept with the test's output.
  std::filesystem::path shots = std::filesystem::path(NODLOG_BUILD_DIR) / "test-output";
  std::filesystem::create_directories(shots);
  std::vector<std::string> shot = ChromiumFlags(tree.Path("profile2"));
  shot.insert(shot.end(),
              {"--window-size=900,500", "--screenshot=" + (shots / "kestrel_show.png").string(),
               "file://" + page});
  EXPECT_EQ(RunProcess(shot, kToolEnv).status, 0);
  EXPECT_TRUE(std::filesystem::exists(shots / "kestrel_show.png"));
  std::cout << "screenshot: " << (shots / "kestrel_show.png").string() << "\n";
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
