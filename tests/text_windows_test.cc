#include "textwin/text_windows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fake_platform.h"

namespace nodlog {
namespace {

// Expected rows are written with the box glyphs; the screen holds their CP437 bytes.
std::string Cp437(const std::string& utf8) {
  static const std::map<std::string, char> kBox = {{"┌", '\xDA'}, {"─", '\xC4'}, {"┐", '\xBF'},
                                                   {"│", '\xB3'}, {"└", '\xC0'}, {"┘", '\xD9'},
                                                   {"├", '\xC3'}, {"┤", '\xB4'}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      out.push_back(utf8[i++]);
      continue;
    }
    std::string glyph = utf8.substr(i, 3);
    out.push_back(kBox.at(glyph));
    i += 3;
  }
  return out;
}

// Attributes are written one letter a cell.
constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kBorder = 0x71;  // blue on grey
constexpr uint8_t kTitle = 0x7E;   // yellow on grey
constexpr uint8_t kText = 0x70;    // black on grey
constexpr uint8_t kShadow = 0x08;
constexpr uint8_t kRed = 0x4F;  // white on red
std::string Attributes(const std::string& letters) {
  std::string out;
  for (char c : letters) {
    switch (c) {
      case '.':
        out.push_back(static_cast<char>(kPlain));
        break;
      case 'b':
        out.push_back(static_cast<char>(kBorder));
        break;
      case 't':
        out.push_back(static_cast<char>(kTitle));
        break;
      case 'x':
        out.push_back(static_cast<char>(kText));
        break;
      case 's':
        out.push_back(static_cast<char>(kShadow));
        break;
      case 'r':
        out.push_back(static_cast<char>(kRed));
        break;
      default:
        ADD_FAILURE() << "legend has no " << c;
    }
  }
  return out;
}

// The same characters and attributes in every cell (the cursor is not compared).
::testing::AssertionResult SameCells(const ScreenBuffer& a, const ScreenBuffer& b) {
  for (int r = 1; r <= ScreenBuffer::kRows; ++r) {
    if (a.RowText(r) != b.RowText(r) || a.RowAttributes(r) != b.RowAttributes(r)) {
      return ::testing::AssertionFailure() << "row " << r << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

class TextWindowsTest : public ::testing::Test {
 protected:
  TextWindowsTest() : windows_(platform_) {
    // A screen full of letters, so that what is saved, shadowed and restored shows.
    for (int r = 1; r <= ScreenBuffer::kRows; ++r) {
      for (int c = 1; c <= ScreenBuffer::kCols; ++c) {
        platform_.screen.At(r, c) = Cell{static_cast<uint8_t>('a' + (r + c) % 26), kPlain};
      }
    }
  }

  // Interior rows 5 to 7, columns 11 to 20: 3 rows of 10.
  static WindowSpec Small(int handle = 1, std::string title = "") {
    WindowSpec layout;
    layout.handle = handle;
    layout.top = 5;
    layout.left = 11;
    layout.bottom = 7;
    layout.right = 20;
    layout.text_fg = 0;
    layout.text_bg = 7;
    layout.border_fg = 1;
    layout.border_bg = 7;
    layout.title_fg = 14;
    layout.title = std::move(title);
    return layout;
  }

  // What the screen held before any window: a letter a cell.
  static std::string Letters(int row, int col, int n) {
    std::string out;
    for (int c = col; c < col + n; ++c) out.push_back(static_cast<char>('a' + (row + c) % 26));
    return out;
  }
  std::string Text(int row, int col, int n) const {
    return platform_.screen.RowText(row).substr(static_cast<size_t>(col - 1),
                                                static_cast<size_t>(n));
  }
  std::string Attrs(int row, int col, int n) const {
    return platform_.screen.RowAttributes(row).substr(static_cast<size_t>(col - 1),
                                                      static_cast<size_t>(n));
  }
  // The interior text of a row of the small window.
  std::string Interior(int window_row) const { return Text(4 + window_row, 11, 10); }

  testing::FakePlatform platform_;
  TextWindows windows_;
};

TEST_F(TextWindowsTest, OpenDrawsBorderTitleInteriorAndShadow) {
  windows_.OpenTextWindow(Small(1, "Test"));
  // Columns 9 to 24 of rows 3 to 9: the frame covers columns 10 to 21 of rows 4 to 8,
  // the shadow columns 22 and 23 of rows 5 to 8 and columns 12 to 23 of row 9.
  struct Row {
    int row;
    std::string text;
    std::string attrs;
  } rows[] = {
      {3, Letters(3, 9, 16), "................"},
      {4, Letters(4, 9, 1) + Cp437("┌── Test ──┐") + Letters(4, 22, 3), ".bbbttttttbbb..."},
      {5, Letters(5, 9, 1) + Cp437("│          │") + Letters(5, 22, 3), ".bbbbbbbbbbbbss."},
      {6, Letters(6, 9, 1) + Cp437("│          │") + Letters(6, 22, 3), ".bbbbbbbbbbbbss."},
      {7, Letters(7, 9, 1) + Cp437("│          │") + Letters(7, 22, 3), ".bbbbbbbbbbbbss."},
      {8, Letters(8, 9, 1) + Cp437("└──────────┘") + Letters(8, 22, 3), ".bbbbbbbbbbbbss."},
      {9, Letters(9, 9, 16), "...ssssssssssss."},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Text(r.row, 9, 16), r.text) << "row " << r.row;
    EXPECT_EQ(Attrs(r.row, 9, 16), Attributes(r.attrs)) << "row " << r.row;
  }
  EXPECT_EQ(windows_.Current(), 1);
  EXPECT_EQ(platform_.screen.CursorRow(), 5);
  EXPECT_EQ(platform_.screen.CursorCol(), 11);
}

TEST_F(TextWindowsTest, AnEmptyTitleLeavesTheTopBorderWhole) {
  windows_.OpenTextWindow(Small());
  EXPECT_EQ(Text(4, 10, 12), Cp437("┌──────────┐"));
  EXPECT_EQ(Attrs(4, 10, 12), Attributes("bbbbbbbbbbbb"));
}

TEST_F(TextWindowsTest, ALongTitleIsCutToFifteenCharacters) {
  WindowSpec layout = Small(1, "ABCDEFGHIJKLMNOPQRST");
  layout.right = 40;  // 30 columns
  windows_.OpenTextWindow(layout);
  // " ABCDEFGHIJKLMNO " is 17 cells, centred over columns 11 to 40 from column 17.
  EXPECT_EQ(Text(4, 10, 32), Cp437("┌────── ABCDEFGHIJKLMNO ───────┐"));
}

TEST_F(TextWindowsTest, TheShadowIsClippedAtTheScreenEdge) {
  const ScreenBuffer before = platform_.screen;
  WindowSpec layout = Small();
  layout.bottom = 23;
  layout.right = 78;
  windows_.OpenTextWindow(layout);
  EXPECT_EQ(Attrs(24, 78, 3), Attributes("bbs"));
  EXPECT_EQ(Attrs(25, 11, 70), Attributes(".") + std::string(69, static_cast<char>(kShadow)));
  EXPECT_EQ(Text(25, 1, 80), before.RowText(25));  // characters kept
  windows_.CloseTextWindow(1);
  EXPECT_TRUE(SameCells(platform_.screen, before));
}

TEST_F(TextWindowsTest, AWindowOutsideTheAllowedAreaIsNotOpened) {
  struct Case {
    const char* what;
    WindowSpec layout;
  } cases[] = {
      {"top 2",
       [] {
         auto s = Small();
         s.top = 2;
         return s;
       }()},
      {"left 1",
       [] {
         auto s = Small();
         s.left = 1;
         return s;
       }()},
      {"bottom 25",
       [] {
         auto s = Small();
         s.bottom = 25;
         return s;
       }()},
      {"right 80",
       [] {
         auto s = Small();
         s.right = 80;
         return s;
       }()},
      {"upside down",
       [] {
         auto s = Small();
         s.bottom = 4;
         return s;
       }()},
      {"handle 0", Small(0)},
      {"handle 11", Small(11)},
  };
  const ScreenBuffer before = platform_.screen;
  for (const Case& c : cases) {
    windows_.OpenTextWindow(c.layout);
    EXPECT_EQ(windows_.Current(), 0) << c.what;
    EXPECT_TRUE(SameCells(platform_.screen, before)) << c.what;
  }
  WindowSpec edge = Small();
  edge.top = 3;
  edge.left = 2;
  edge.bottom = 24;
  edge.right = 79;
  windows_.OpenTextWindow(edge);
  EXPECT_EQ(windows_.Current(), 1);
}

TEST_F(TextWindowsTest, ModesMinusOneAndOnePrintWhatFits) {
  windows_.OpenTextWindow(Small());
  windows_.SetWindowColors(15, 4);
  windows_.SetWindowCursor(1, 3);
  windows_.PrintInWindow(-1, "ab");
  windows_.PrintInWindow(-1, "cd");  // right after the first
  EXPECT_EQ(Interior(1), "  abcd    ");
  EXPECT_EQ(Attrs(5, 11, 10), Attributes("bbrrrrbbbb"));
  windows_.PrintInWindow(-1, "efghij");  // cut at the edge
  EXPECT_EQ(Interior(1), "  abcdefgh");
  windows_.PrintInWindow(-1, "more");  // nothing fits any more
  EXPECT_EQ(Interior(1), "  abcdefgh");
  windows_.PrintInWindow(1, "z");
  windows_.PrintInWindow(1, "next line");
  EXPECT_EQ(Interior(1), "  abcdefgh");
  EXPECT_EQ(Interior(2), "next line ");
  EXPECT_EQ(platform_.screen.CursorRow(), 7);
  EXPECT_EQ(platform_.screen.CursorCol(), 11);
  EXPECT_EQ(Text(5, 21, 1), Cp437("│"));  // the border stays
}

TEST_F(TextWindowsTest, ModeFourStartsWhereTheColumnFormulaSays) {
  struct Case {
    int left, right;
    std::string text;
    int start;  // screen column of the first character
  } cases[] = {
      {12, 68, " KestrelKit v1.0  Who Called ", 26},
      {12, 68, " Done! ", 36},  // 36.5 rounds to even
      {12, 68, std::string(25, ' '), 28},
      {12, 68, " Writing BLT File ", 31},
      {11, 20, "abcd", 13},
      {11, 20, "abcde", 12},       // 12.5 rounds to even
      {11, 20, "abcdefghi", 11},   // 10.5 would be the border: held at the left column
      {12, 21, "abcdefghi", 12},   // 11.5 rounds to even
      {11, 20, "abcdefghij", 11},  // as long as the width
      {11, 19, "abc", 14},         // 13.5
      {11, 19, "a", 14},           // 14.5
      {11, 19, "ab", 14},
  };
  for (const Case& c : cases) {
    WindowSpec layout = Small();
    layout.left = c.left;
    layout.right = c.right;
    windows_.OpenTextWindow(layout);
    windows_.SetWindowCursor(2, 5);  // the column does not count
    const std::string marked = c.text.empty() ? c.text : "<" + c.text.substr(1);
    windows_.PrintInWindow(4, marked);
    const std::string row = platform_.screen.RowText(6);
    EXPECT_EQ(row.substr(static_cast<size_t>(c.start - 1), marked.size()), marked) << c.text;
    EXPECT_EQ(row.substr(static_cast<size_t>(c.left - 1), static_cast<size_t>(c.start - c.left)),
              std::string(static_cast<size_t>(c.start - c.left), ' '))
        << c.text;
    EXPECT_EQ(platform_.screen.CursorRow(), 7) << c.text;
    windows_.CloseTextWindow(1);
  }
}

TEST_F(TextWindowsTest, ModeFourCutsALongTextToTheWidth) {
  windows_.OpenTextWindow(Small());
  windows_.PrintInWindow(4, "abcdefghijklmno");
  EXPECT_EQ(Interior(1), "abcdefghij");
  EXPECT_EQ(Text(5, 21, 1), Cp437("│"));
}

TEST_F(TextWindowsTest, ModeThreeWrapsAtBlanks) {
  struct Case {
    int col;
    std::string text;
    std::string rows[3];
    int cursor_row;
  } cases[] = {
      {1, "the quick brown fox", {"the quick ", "brown fox ", "          "}, 3},
      {1, "one two", {"one two   ", "          ", "          "}, 2},
      {1, "abcdefghijklmno", {"abcdefghij", "klmno     ", "          "}, 3},
      {6, "hello world", {"     hello", "world     ", "          "}, 3},
      {6, "wonderful", {"          ", "wonderful ", "          "}, 3},
      {1, "ten chars!", {"ten chars!", "          ", "          "}, 2},
      {1, "exactly10 x", {"exactly10 ", "x         ", "          "}, 3},
      {1, "a   b", {"a   b     ", "          ", "          "}, 2},
      {3, "", {"          ", "          ", "          "}, 2},
  };
  for (const Case& c : cases) {
    windows_.OpenTextWindow(Small());
    windows_.SetWindowCursor(1, c.col);
    windows_.PrintInWindow(3, c.text);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Interior(r + 1), c.rows[r]) << c.text << " row " << r;
    EXPECT_EQ(platform_.screen.CursorRow(), 4 + c.cursor_row) << c.text;
    EXPECT_EQ(platform_.screen.CursorCol(), 11) << c.text;
    windows_.CloseTextWindow(1);
  }
}

TEST_F(TextWindowsTest, WrappingPastTheLastRowScrollsTheInterior) {
  windows_.OpenTextWindow(Small());
  windows_.SetWindowCursor(3, 1);
  windows_.PrintInWindow(3, "aaaa bbbb cccc");
  // Each of the two line ends on the last row scrolled.
  EXPECT_EQ(Interior(1), "aaaa bbbb ");
  EXPECT_EQ(Interior(2), "cccc      ");
  EXPECT_EQ(Interior(3), "          ");
}

TEST_F(TextWindowsTest, APrintOnTheLastRowOrABorderLineScrollsTheInteriorOnce) {
  struct Case {
    const char* what;
    int row;
    std::string rows[3];
    std::string border_row_text;  // the border line printed on, when one was
  } cases[] = {
      {"last interior row", 3, {"two       ", "    X     ", "          "}, ""},
      {"bottom border", 4, {"two       ", "          ", "          "}, "─── X ────┘"},
      {"top border", 0, {"two       ", "          ", "          "}, "─── X ────┐"},
  };
  for (const Case& c : cases) {
    windows_.OpenTextWindow(Small());
    windows_.PrintInWindow(1, "one");
    windows_.PrintInWindow(1, "two");
    windows_.SetWindowCursor(c.row, 1);
    windows_.SetWindowColors(15, 4);
    windows_.PrintInWindow(4, " X ");
    for (int r = 0; r < 3; ++r) EXPECT_EQ(Interior(r + 1), c.rows[r]) << c.what << " " << r;
    // The line scrolled in is blank in the border colours.
    EXPECT_EQ(Attrs(7, 11, 10), Attributes("bbbbbbbbbb")) << c.what;
    if (!c.border_row_text.empty()) {
      EXPECT_EQ(Text(c.row == 0 ? 4 : 8, 11, 11), Cp437(c.border_row_text)) << c.what;
    }
    EXPECT_EQ(platform_.screen.CursorRow(), 7) << c.what;
    EXPECT_EQ(platform_.screen.CursorCol(), 11) << c.what;
    windows_.CloseTextWindow(1);
  }
}

TEST_F(TextWindowsTest, TheRuleCrossesTheWindowInTheBorderColours) {
  windows_.OpenTextWindow(Small());
  windows_.SetWindowColors(15, 4);
  windows_.DrawWindowRule(2);
  EXPECT_EQ(Text(6, 10, 12), Cp437("├──────────┤"));
  EXPECT_EQ(Attrs(6, 10, 12), Attributes("bbbbbbbbbbbb"));
  const ScreenBuffer before = platform_.screen;
  windows_.DrawWindowRule(0);  // not an interior row
  windows_.DrawWindowRule(4);
  EXPECT_TRUE(SameCells(platform_.screen, before));
}

TEST_F(TextWindowsTest, CloseRestoresWhatWasBeneathAndTheOneBelowBecomesCurrent) {
  const ScreenBuffer original = platform_.screen;
  windows_.OpenTextWindow(Small(1));
  windows_.PrintInWindow(1, "first");
  const ScreenBuffer with_first = platform_.screen;
  WindowSpec second = Small(2, "Two");
  second.top = 6;
  second.left = 15;
  second.bottom = 10;
  second.right = 30;
  windows_.OpenTextWindow(second);
  EXPECT_EQ(windows_.Current(), 2);
  windows_.PrintInWindow(1, "second");

  windows_.CloseTextWindow(2);
  EXPECT_TRUE(SameCells(platform_.screen, with_first));
  EXPECT_EQ(windows_.Current(), 1);
  windows_.PrintInWindow(1, "again");  // window 1 carries on where it was
  EXPECT_EQ(Interior(2), "again     ");

  windows_.OpenTextWindow(second);
  windows_.CloseTextWindow(0);
  EXPECT_TRUE(SameCells(platform_.screen, original));
  EXPECT_EQ(windows_.Current(), 0);
  windows_.CloseTextWindow(1);  // no longer open
  EXPECT_TRUE(SameCells(platform_.screen, original));
}

TEST_F(TextWindowsTest, OpeningAHandleInUseClosesItFirst) {
  const ScreenBuffer original = platform_.screen;
  windows_.OpenTextWindow(Small(1));
  windows_.PrintInWindow(1, "old");
  WindowSpec moved = Small(1);
  moved.top = 12;
  moved.bottom = 14;
  windows_.OpenTextWindow(moved);
  EXPECT_EQ(windows_.Current(), 1);
  for (int r = 4; r <= 9; ++r) {  // the old place shows what was beneath it again
    EXPECT_EQ(platform_.screen.RowText(r), original.RowText(r)) << r;
    EXPECT_EQ(platform_.screen.RowAttributes(r), original.RowAttributes(r)) << r;
  }
  EXPECT_EQ(Text(11, 10, 12), Cp437("┌──────────┐"));
  windows_.CloseTextWindow(1);
  EXPECT_TRUE(SameCells(platform_.screen, original));
  EXPECT_EQ(windows_.Current(), 0);
}

TEST_F(TextWindowsTest, ResetForgetsWindowsWithoutTouchingTheScreen) {
  windows_.OpenTextWindow(Small(1, "Kept"));
  windows_.PrintInWindow(1, "text");
  const ScreenBuffer drawn = platform_.screen;
  windows_.ResetWindowTables();
  EXPECT_TRUE(SameCells(platform_.screen, drawn));
  EXPECT_EQ(windows_.Current(), 0);
  windows_.CloseTextWindow(1);
  windows_.CloseTextWindow(0);
  windows_.PrintInWindow(1, "nothing");
  windows_.SetWindowCursor(2, 2);
  windows_.SetWindowColors(15, 4);
  windows_.DrawWindowRule(1);
  EXPECT_TRUE(SameCells(platform_.screen, drawn));
}

TEST_F(TextWindowsTest, MouseGoesToThePlatform) {
  EXPECT_FALSE(windows_.ReadMouse().left);
  platform_.MouseAt(0, MouseState{5, 6, true, false});
  MouseState m = windows_.ReadMouse();
  EXPECT_EQ(m.row, 5);
  EXPECT_EQ(m.col, 6);
  EXPECT_TRUE(m.left);
  windows_.HideMousePointer();
  EXPECT_TRUE(platform_.mouse_hidden);
}

}  // namespace
}  // namespace nodlog
