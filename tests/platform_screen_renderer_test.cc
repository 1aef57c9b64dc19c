#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_renderer.h"

namespace nodlog {
namespace {

TEST(Cp437Test, EveryByteIsAPrintableGlyph) {
  struct Case {
    uint8_t byte;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"},
      {0x0A, "◙"}, {0x0D, "♪"}, {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"},
      {0x20, " "}, {'A', "A"},  {0x7F, "⌂"}, {0x80, "Ç"}, {0xB0, "░"},
      {0xB3, "│"}, {0xBA, "║"}, {0xC4, "─"}, {0xC9, "╔"}, {0xCD, "═"},
      {0xDB, "█"}, {0xE1, "ß"}, {0xE3, "π"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << int{c.byte};
  for (int b = 0; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0)) << b;
  }
}

TEST(ScreenRendererTest, SgrMapsPcColoursToAnsi) {
  struct Case {
    uint8_t attr;
    std::string sgr;
  };
  const std::vector<Case> cases = {
      {0x07, "\x1b[0;37;40m"},   {0x1F, "\x1b[0;97;44m"},   {0x4E, "\x1b[0;93;41m"},
      {0x70, "\x1b[0;30;47m"},   {0x08, "\x1b[0;90;40m"},   {0x36, "\x1b[0;33;46m"},
      {0x84, "\x1b[0;31;40;5m"}, {0xDD, "\x1b[0;95;45;5m"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScreenRenderer::Sgr(c.attr), c.sgr) << int{c.attr};
}

// Every byte that is not part of an escape sequence.
std::string WithoutEscapes(const std::string& out) {
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    text.push_back(out[i]);
  }
  return text;
}

TEST(ScreenRendererTest, FirstRenderingShowsEveryCellWithoutControlBytes) {
  ScreenBuffer screen;
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  screen.Print(all, false);
  ScreenRenderer r;
  std::string out = r.Render(screen);
  std::string text = WithoutEscapes(out);
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int{c};
  std::string expected;
  for (int row = 1; row <= 25; ++row) expected += Cp437StringToUtf8(screen.RowText(row));
  EXPECT_EQ(text, expected);
  EXPECT_EQ(out.substr(0, 8), "\x1b[0m\x1b[2J");
}

TEST(ScreenRendererTest, LaterRenderingsWriteOnlyChangedCells) {
  ScreenBuffer screen;
  ScreenRenderer r;
  r.Render(screen);
  EXPECT_EQ(r.Render(screen), "");  // nothing changed, cursor where it was

  screen.SetColor(15, 1);
  screen.Locate(3, 10);
  screen.Print("AB", false);
  screen.SetColor(14, 1);
  screen.Print("C", false);
  screen.Locate(25, 80);
  screen.Print("\xC9", false);
  screen.Locate(5, 1);
  EXPECT_EQ(r.Render(screen),
            "\x1b[3;10H\x1b[0;97;44mAB\x1b[0;93;44mC"
            "\x1b[25;80H╔"  // same attribute as the C: no SGR
            "\x1b[5;1H");

  screen.Locate(5, 2);
  EXPECT_EQ(r.Render(screen), "\x1b[5;2H");
  r.Invalidate();
  EXPECT_EQ(r.Render(screen).substr(0, 8), "\x1b[0m\x1b[2J");
}

TEST(ScreenRendererTest, PendingWrapLeavesCursorInColumnEighty) {
  ScreenBuffer screen;
  screen.Locate(4, 79);
  screen.Print("xy", false);  // cursor column 81
  ScreenRenderer r;
  std::string out = r.Render(screen);
  EXPECT_EQ(out.substr(out.size() - 7), "\x1b[4;80H");
}

TEST(ScreenRendererTest, SmallerTerminalShowsTheTopLeftPartUncut) {
  // Every cell holds a glyph of its own row and column, so the part shown tells its place.
  ScreenBuffer screen;
  for (int row = 1; row <= 25; ++row) {
    screen.Locate(row, 1);
    std::string line;
    for (int col = 1; col <= 80; ++col) line.push_back(static_cast<char>('A' + (row + col) % 26));
    screen.Print(line, false);
  }
  screen.Locate(23, 70);
  struct Case {
    int rows, cols;              // as the terminal says
    int shown_rows, shown_cols;  // the part drawn
    std::string cursor;          // the last move
  };
  const std::vector<Case> cases = {
      {20, 60, 20, 60, "\x1b[20;60H"}, {25, 80, 25, 80, "\x1b[23;70H"},
      {0, 0, 25, 80, "\x1b[23;70H"},   {40, 132, 25, 80, "\x1b[23;70H"},
      {24, 79, 24, 79, "\x1b[23;70H"}, {1, 1, 1, 1, "\x1b[1;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    ScreenRenderer r;
    r.SetSize(c.rows, c.cols);
    EXPECT_EQ(r.Rows(), c.shown_rows);
    const std::string out = r.Render(screen);
    std::string expected;
    for (int row = 1; row <= c.shown_rows; ++row) {
      expected += screen.RowText(row).substr(0, static_cast<size_t>(c.shown_cols));
    }
    EXPECT_EQ(WithoutEscapes(out), expected);
    // Each row starts with a move of its own: nothing relies on a wrap.
    for (int row = 2; row <= c.shown_rows; ++row) {
      EXPECT_NE(out.find("\x1b[" + std::to_string(row) + ";1H"), std::string::npos) << row;
    }
    EXPECT_TRUE(out.ends_with(c.cursor)) << out.substr(out.size() - 10);
  }

  // A resize repaints everything; the same size again changes nothing.
  ScreenRenderer r;
  r.SetSize(20, 60);
  r.Render(screen);
  r.SetSize(20, 60);
  EXPECT_EQ(r.Render(screen), "");
  r.SetSize(25, 80);
  EXPECT_EQ(r.Render(screen).substr(0, 8), "\x1b[0m\x1b[2J");
}

TEST(ScreenDumpTest, TextLinesBlankLineAndAttributeLines) {
  ScreenBuffer screen;
  screen.SetColor(20, 1);  // blinking red on blue
  screen.Locate(1, 1);
  screen.Print(std::string("\x01\xCD\x00", 3), false);
  std::string dump = ScreenDump(screen);
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = dump.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(dump.substr(start, nl - start));
  }
  EXPECT_EQ(start, dump.size());  // every line ended by "\n"
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(lines[0], "☺═ " + std::string(77, ' '));
  EXPECT_EQ(lines[1], std::string(80, ' '));
  EXPECT_EQ(lines[25], "");
  std::string plain;
  for (int i = 0; i < 77; ++i) plain += "07";
  EXPECT_EQ(lines[26], "949494" + plain);
  EXPECT_EQ(lines[50].size(), 160u);
}

}  // namespace
}  // namespace nodlog
