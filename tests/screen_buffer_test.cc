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

}  // namespace
}  // namespace nodlog
