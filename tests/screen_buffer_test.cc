#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

namespace nodlog {
namespace {

TEST(ScreenBufferTest, AttributeHoldsBlinkInBitSeven) {
  EXPECT_EQ(ScreenBuffer::MakeAttribute(15, 1), 0x1F);
  EXPECT_EQ(ScreenBuffer::MakeAttribute(20, 7), 0xF4);
  EXPECT_EQ(ScreenBuffer::MakeAttribute(8, 0), 0x08);
}

TEST(ScreenBufferTest, PrintWrapsAtColumnEightyAndScrollsOnRowTwentyFive) {
  ScreenBuffer s;
  s.SetColor(15, 0);
  s.Clear();
  s.Locate(1, 1);
  s.Print("top", true);
  s.Locate(25, 79);
  s.Print("ab", false);  // fills columns 79 and 80 without scrolling
  EXPECT_EQ(s.RowText(1).substr(0, 3), "top");
  EXPECT_EQ(s.RowText(25).substr(78), "ab");
  s.Print("c", false);  // the pending wrap scrolls the screen
  EXPECT_EQ(s.RowText(24).substr(78), "ab");
  EXPECT_EQ(s.RowText(25)[0], 'c');
  EXPECT_EQ(s.RowText(1).substr(0, 3), "   ");
}

TEST(ScreenBufferTest, ControlBytesAreStoredAsGlyphs) {
  ScreenBuffer s;
  s.Print(std::string("\r\n\x07", 3), false);
  EXPECT_EQ(s.At(1, 1).ch, '\r');
  EXPECT_EQ(s.At(1, 2).ch, '\n');
  EXPECT_EQ(s.CursorCol(), 4);
}

// ScrollUp moves whole runs of a row; a rectangle reaching past the screen acts as one held
// to its edge, cell by cell as At holds each cell, and one whose right edge lies left of its
// left edge changes nothing.
TEST(ScreenBufferTest, ScrollUpHoldsEdgesToTheScreenAsAtDoes) {
  struct Case {
    int top, left, bottom, right;
  };
  const Case cases[] = {
      {3, 5, 6, 9},     {1, 1, 25, 80}, {0, 0, 26, 81}, {-4, 70, 3, 90},
      {24, 82, 30, 85}, {5, 82, 9, 81}, {7, 10, 4, 12}, {2, 10, 5, 9},
  };
  for (const Case& c : cases) {
    ScreenBuffer screen;
    for (int r = 1; r <= ScreenBuffer::kRows; ++r) {
      for (int col = 1; col <= ScreenBuffer::kCols; ++col) {
        screen.At(r, col) =
            Cell{static_cast<uint8_t>('A' + (r + col) % 26), static_cast<uint8_t>(r)};
      }
    }
    // The rule cell by cell, through At.
    ScreenBuffer expected = screen;
    for (int r = c.top; r < c.bottom; ++r) {
      for (int col = c.left; col <= c.right; ++col) expected.At(r, col) = expected.At(r + 1, col);
    }
    for (int col = c.left; col <= c.right; ++col) expected.At(c.bottom, col) = Cell{' ', 0x1E};

    screen.ScrollUp(c.top, c.left, c.bottom, c.right, 0x1E);
    EXPECT_TRUE(screen == expected)
        << c.top << "," << c.left << " - " << c.bottom << "," << c.right;
  }
}

}  // namespace
}  // namespace nodlog
