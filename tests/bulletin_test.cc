#include "wholog/bulletin.h"

#include <gtest/gtest.h>

#include <string>

namespace nodlog {
namespace {

const std::string kRule(77, '\xC4');

TEST(BulletinPathTest, DirectoryIsAPrefixAndTheNodeKeepsAllDigits) {
  struct Case {
    const char* dir;
    int node;
    const char* path;
  } cases[] = {
      {"C:\\PCB\\GEN\\", 7, "C:\\PCB\\GEN\\Who7.BLT"},
      {"  C:\\PCB\\GEN\\   ", 12, "C:\\PCB\\GEN\\Who12.BLT"},
      {"C:\\PCB\\GEN", 7, "C:\\PCB\\GENWho7.BLT"},
      {"", 3, "Who3.BLT"},
      {"C:\\B\\", 100, "C:\\B\\Who100.BLT"},
      {"C:\\B\\", 10, "C:\\B\\Who10.BLT"},
      {"C:\\B\\", 32767, "C:\\B\\Who32767.BLT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BulletinPath(c.dir, c.node), c.path) << c.dir << " " << c.node;
  }
}

TEST(LineCounterTest, CountsEveryKindOfLineEndAndAnUnendedLastLine) {
  struct Case {
    std::string text;
    int64_t lines;
  } cases[] = {
      {"", 0},         {"\r\n", 1},        {"a", 1},           {"a\r\nb", 2},
      {"a\r\nb\r\n", 2}, {"a\nb\n", 2},    {"a\rb\r", 2},      {"\r\r\n\n", 3},
      {"\n\r", 2},     {"ab\r\n\r\ncd", 3},
  };
  for (const auto& c : cases) {
    LineCounter whole;
    whole.Add(c.text);
    EXPECT_EQ(whole.Lines(), c.lines) << testing::PrintToString(c.text);
    LineCounter bytewise;  // pieces split anywhere, a CR LF included
    for (char ch : c.text) bytewise.Add(std::string(1, ch));
    EXPECT_EQ(bytewise.Lines(), c.lines) << testing::PrintToString(c.text);
  }
}

TEST(BulletinLinesTest, HeaderLinesByteForByte) {
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 1), "@X0F@CLS@@PON@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 2),
            "@X1F        KestrelKit v1.0  Who Called - who called this node, newest last "
            "@X1F@CLREOL@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 3), "@X0F@CLREOL@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 4), "@X0B\xDA" + kRule + "@X01\xBF@CLREOL@");
  EXPECT_EQ(bulletin_lines::HeaderTop(7, 5),
            "@X0B\xB3@X0F                              Who Called Node 7@POS:79@@X01\xB3"
            "@CLREOL@@X04");
  EXPECT_EQ(bulletin_lines::HeaderTop(1234, 5).substr(39, 20), "Who Called Node 1234");
  EXPECT_EQ(bulletin_lines::HeaderBottom(7), "@X0B\xB3@X04" + kRule + "@X01\xB3@CLREOL@@X04");
  EXPECT_EQ(bulletin_lines::HeaderBottom(8),
            "@X0B\xB3@X0E User Name                City, State             Time On  Speed   "
            "Sec@POS:79@@X01\xB3@CLREOL@@X0F");
  EXPECT_EQ(bulletin_lines::HeaderBottom(9), bulletin_lines::HeaderBottom(7));
}

TEST(BulletinLinesTest, DatePairCallerLineAndLogOffPair) {
  EXPECT_EQ(bulletin_lines::DateLine("03-06-1994"),
            "@X0B\xB3@X0F                             Calls For 03-06-1994@POS:79@@X01\xB3"
            "@CLREOL@");
  EXPECT_EQ(bulletin_lines::DateRule(), "@X0B\xB3@X0C" + kRule + "@X01\xB3@CLREOL@@X04");
  EXPECT_EQ(bulletin_lines::CallerLine("JOHN DOE", "SPRINGFIELD, IL", "14:35", "14400", "20"),
            "@X0B\xB3@X0F JOHN DOE                 SPRINGFIELD, IL          14:35   14400   "
            "20 @POS:79@@X01\xB3@CLREOL@");
  EXPECT_EQ(bulletin_lines::CallerLine("A NAME OF MORE THAN 25 CHARS", "X", "9:05", "", "255"),
            "@X0B\xB3@X0F A NAME OF MORE THAN 25 CHX                        9:05            "
            "255@POS:79@@X01\xB3@CLREOL@");
  EXPECT_EQ(bulletin_lines::LogOffLine("14:50", "15 "),
            "@X0B\xB3@X07           Time off : 14:50                    Min used : 15 "
            "@POS:79@@X01\xB3@CLREOL@");
  EXPECT_EQ(bulletin_lines::LogOffRule(), bulletin_lines::DateRule());
}

TEST(BulletinSafeTest, ControlBytesAndAtSignsLoseTheirPowerNotTheirWidth) {
  EXPECT_EQ(BulletinSafe("J@NE @X0C DOE"), "J*NE *X0C DOE");
  EXPECT_EQ(BulletinSafe(std::string("A\x1B[2J\x07\x7F" "B\x00", 9)), "A [2J  B ");
  EXPECT_EQ(BulletinSafe("M\x81NCHEN \xB3"), "M\x81NCHEN \xB3");  // code page 437 letters stay
}

}  // namespace
}  // namespace nodlog
