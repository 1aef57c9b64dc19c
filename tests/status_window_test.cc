// The status window's three stages, compared cell by cell with the screens written out here.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "messages/message_text.h"
#include "screen_compare.h"
#include "who_board_fixture.h"

namespace nodlog::testing {
namespace {

// Screen rows 7 to 20: the window (border rows 7 and 19) and the shadow row below it.
using Rows = std::array<std::string, 14>;

// Box characters as written in the expected rows, and their code page 437 bytes.
std::string ToCp437(std::string_view utf8) {
  static const std::pair<std::string_view, char> kBox[] = {
      {"─", '\xC4'}, {"│", '\xB3'}, {"┌", '\xDA'}, {"┐", '\xBF'},
      {"└", '\xC0'}, {"┘", '\xD9'}, {"├", '\xC3'}, {"┤", '\xB4'}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    bool box = false;
    for (const auto& [glyph, byte] : kBox) {
      if (utf8.substr(i, glyph.size()) == glyph) {
        out += byte;
        i += glyph.size();
        box = true;
        break;
      }
    }
    if (!box) out += utf8[i++];
  }
  return out;
}

const Rows kLogOnText = {
    "          ┌────────────── KestrelKit v1.0  Who Called ──────────────┐           ",
    "          │                  Caller Name                            │           ",
    "          ├───────────────────Who Called Logger ────────────────────┤           ",
    "          │      Name                     Time In   Security        │           ",
    "          │ JOHN DOE                       14:35       20           │           ",
    "          │       City  State              Speed      Node#         │           ",
    "          │ SPRINGFIELD, IL                14400        7           │           ",
    "          ├──────────────────────── Status ─────────────────────────┤           ",
    "          │                                                         │           ",
    "          │                    Writing BLT File                     │           ",
    "          │                                                         │           ",
    "          │                                                         │           ",
    "          └──────── One line per call, kept for every node ─────────┘           ",
    "                                                                                ",
};

const Rows kLogOffText = {
    "          ┌────────────── KestrelKit v1.0  Who Called ──────────────┐           ",
    "          │                  Caller Name                            │           ",
    "          ├───────────────────Who Called Logger ────────────────────┤           ",
    "          │      Name                     Time Out  Security        │           ",
    "          │ JOHN DOE                       14:52       20           │           ",
    "          │       City  State              Speed      Node#         │           ",
    "          │ SPRINGFIELD, IL                14400        7           │           ",
    "          ├──────────────────────── Status ─────────────────────────┤           ",
    "          │                                                         │           ",
    "          │                         Done!                           │           ",
    "          │                                                         │           ",
    "          │                                                         │           ",
    "          └──────── One line per call, kept for every node ─────────┘           ",
    "                                                                                ",
};

const Rows kSysopText = {
    "          ┌────────────── KestrelKit v1.0  Who Called ──────────────┐           ",
    "          │                  Caller Name                            │           ",
    "          ├───────────────────Who Called Logger ────────────────────┤           ",
    "          │      Name                     Time In   Security        │           ",
    "          │ SYSOP                          09:05       110          │           ",
    "          │       City  State              Speed      Node#         │           ",
    "          │ HOME BASE                      2400        12           │           ",
    "          ├──────────────────────── Status ─────────────────────────┤           ",
    "          │                                                         │           ",
    "          │                      Sysop OnLine                       │           ",
    "          │                                                         │           ",
    "          │                                                         │           ",
    "          └──────── One line per call, kept for every node ─────────┘           ",
    "                                                                                ",
};

const Rows kEmptyLogOffText = {
    "          ┌────────────── KestrelKit v1.0  Who Called ──────────────┐           ",
    "          │                  Caller Name                            │           ",
    "          ├───────────────────Who Called Logger ────────────────────┤           ",
    "          │      Name                     Time Out  Security        │           ",
    "          │                                14:52       32           │           ",
    "          │       City  State              Speed      Node#         │           ",
    "          │                                             7           │           ",
    "          ├──────────────────────── Status ─────────────────────────┤           ",
    "          │                                                         │           ",
    "          │                      Sysop OnLine                       │           ",
    "          │                                                         │           ",
    "          │                                                         │           ",
    "          └──────── One line per call, kept for every node ─────────┘           ",
    "                                                                                ",
};

// Attributes (background x 16 + foreground) of the log-on screen, two hex digits a cell.
const Rows kLogOnAttributes = {
    "0F0F0F0F0F0F0F0F0F0F7171717171717171717171717171714F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F"
    "4F4F4F4F4F4F4F7171717171717171717171717171710F0F0F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717171747474747474747474747474717171717171"
    "7171717171717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717171711E1E1E1E1E1E1E1E1E1E1E1E1E1E1E1E1E"
    "1E71717171717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171747474747171717171717171717171717171717171717171717474747474"
    "7474717171747474747474747471717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71714F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F71717171714F4F4F4F4F"
    "4F4F7171717171714F4F4F717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171717474747474747474747474717171717171717171717171717174747474"
    "7471717171717174747474747171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71714F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F4F7171717171714F4F4F4F4F"
    "4F4F7171717171714F4F4F717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F717171717171717171717171717171717171717171717171711E1E1E1E1E1E1E1E71717171"
    "7171717171717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717171717171717171717171717171717171717171"
    "7171717171717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717E7E7E4E4E4E4E4E4E4E4E4E4E4E4E4E4E4E4E4E"
    "4E7E7E7E7E717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717171717171717171717171717171717171717171"
    "7171717171717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717171717171717171717171717171717171717171"
    "7171717171717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F7171717171717171711F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F1F"
    "1F1F1F1F1F1F1F1F1F1F1F1F7171717171717171717108080F0F0F0F0F0F0F0F0F",
    "0F0F0F0F0F0F0F0F0F0F0F0F0808080808080808080808080808080808080808080808080808080808080808080808"
    "0808080808080808080808080808080808080808080808080F0F0F0F0F0F0F0F0F",
};

// Row 10 with "Time Out" (one cell longer than "Time In").
const std::string kTimeOutRow10 =
    "0F0F0F0F0F0F0F0F0F0F71717171717171747474747171717171717171717171717171717171717171717474747474"
    "7474747171747474747474747471717171717171717108080F0F0F0F0F0F0F0F0F";
// Row 16 with " Done! " and with " Sysop OnLine ", each over the 25 erased cells.
const std::string kDoneRow16 =
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717E7E7E7E7E7E7E7E4E4E4E4E4E4E4E7E7E7E7E7E"
    "7E7E7E7E7E717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F";
const std::string kSysopRow16 =
    "0F0F0F0F0F0F0F0F0F0F71717171717171717171717171717171717E7E7E7E7E4E4E4E4E4E4E4E4E4E4E4E4E4E4E7E"
    "7E7E7E7E7E717171717171717171717171717171717108080F0F0F0F0F0F0F0F0F";

// Compares the whole screen: rows 1-6 and 21-25 blank in white on black, rows 7-20 as given.
void ExpectScreen(const ScreenBuffer& screen, const Rows& text, const Rows& attributes) {
  testing::ScreenImage image;
  for (int row = 1; row <= 25; ++row) {
    const bool window = row >= 7 && row <= 20;
    image.text.push_back(window ? ToCp437(text[row - 7]) : std::string(80, ' '));
    image.attrs.push_back(window ? testing::AttributesFromHex(attributes[row - 7])
                                 : std::string(80, '\x0F'));
  }
  testing::ExpectScreen(screen, image);
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorCol(), 1);
  EXPECT_EQ(screen.Attribute(), 0x0F);
}

class StatusWindowTest : public ::testing::Test {
 protected:
  // The labels' wording is the message file's; the board gets these.
  static void UseLabels(const WhoBoard& b) {
    auto messages = DefaultMessages();
    messages[146] = "Caller Name";
    messages[147] = "Name";
    messages[112] = "Security";
    messages[148] = "Who Called Logger";
    b.board.WriteMessages(WhoBoard::kHome, messages);
  }
};

TEST_F(StatusWindowTest, LogOnThenLogOffOfAnOrdinaryCaller) {
  WhoBoard b(7);
  UseLabels(b);
  b.LogOn(7, 2, "14:35", "14400");
  FakePlatform on;
  ASSERT_EQ(b.Run(on, "7:ON"), 0);
  ExpectScreen(on.screen, kLogOnText, kLogOnAttributes);

  b.LogOff(7, 2, "14:50");
  FakePlatform off;
  off.time = "14:52:10";
  ASSERT_EQ(b.Run(off, "7:OFF"), 0);
  Rows attributes = kLogOnAttributes;
  attributes[10 - 7] = kTimeOutRow10;
  attributes[16 - 7] = kDoneRow16;
  ExpectScreen(off.screen, kLogOffText, attributes);
}

TEST_F(StatusWindowTest, SysopLogOn) {
  WhoBoard b(12);
  UseLabels(b);
  b.LogOn(12, 1, "09:05", "2400");
  FakePlatform p;
  ASSERT_EQ(b.Run(p, "12:ON"), 0);
  Rows attributes = kLogOnAttributes;
  attributes[16 - 7] = kSysopRow16;
  ExpectScreen(p.screen, kSysopText, attributes);
}

TEST_F(StatusWindowTest, LogOffOnAnEmptyRecordShowsBlanksAndSecurityThirtyTwo) {
  WhoBoard b(7);
  UseLabels(b);
  b.LogOff(7, 3);  // someone PCBoard logged, but nobody logged on here: the record is empty
  FakePlatform p;
  p.time = "14:52:10";
  ASSERT_EQ(b.Run(p, "7:OFF"), 0);
  Rows attributes = kLogOnAttributes;
  attributes[10 - 7] = kTimeOutRow10;
  attributes[16 - 7] = kSysopRow16;
  ExpectScreen(p.screen, kEmptyLogOffText, attributes);
}

TEST_F(StatusWindowTest, ACallerLogNotNamingTheCallerLeavesTimeAndSpeedBlank) {
  WhoBoard b(7);
  UseLabels(b);
  b.LogOn(7, 2);
  ASSERT_EQ(b.Run("7:ON"), 0);
  b.LogOff(7, 3);  // the log names JANE ROE
  FakePlatform off;
  ASSERT_EQ(b.Run(off, "7:OFF"), 0);
  EXPECT_EQ(off.screen.RowText(11).substr(42, 7), "       ");
  EXPECT_EQ(off.screen.RowText(13).substr(42, 7), "       ");
  EXPECT_EQ(off.screen.RowText(11).substr(12, 8), "JOHN DOE");
}

TEST_F(StatusWindowTest, NodesAboveNinetyNineShowAllTheirDigits) {
  WhoBoard b(100);
  UseLabels(b);
  b.LogOn(100, 2);
  FakePlatform p;
  ASSERT_EQ(b.Run(p, "100:ON"), 0);
  EXPECT_EQ(p.screen.RowText(13).substr(55, 3), "100");
}

TEST_F(StatusWindowTest, MessageTextsAreKeptInTheErrorLines) {
  // The permission-denied report logs ErrorLines 4: message 112 once the window is drawn.
  WhoBoard b(7);
  UseLabels(b);
  b.LogOn(7, 2);
  ASSERT_EQ(b.Run("7:ON"), 0);  // Who.dat made: the write that fails is the last one
  FakePlatform p;
  p.InjectFailure("Who.dat", FakePlatform::FileOp::kWrite, 70, 2);
  ASSERT_EQ(b.Run(p, "7:ON"), 0);
  const std::string log = b.board.ReadFile("C:\\PCB\\NODE7\\KESTREL.ERR");
  EXPECT_NE(log.find("  C:\\KESTREL\\Who.dat\r\n"
                     "  C:\\KESTREL\\Who.dat\r\n"
                     "Security\r\n"
                     "  ReTry #2 in 5 Seconds\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace nodlog::testing
