#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "support/strings.h"

namespace nodlog {
namespace {

using std::string_literals::operator""s;

TEST(TrimTest, RemovesBlanksTabsAndNulsAtBothEndsOnly) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"\t", ""},
      {"\0\0\0"s, ""},
      {"\t a b\0"s, "a b"},
      {"a\t\0 b"s, "a\t\0 b"s},    // inner ones stay
      {"  text  \r", "text  \r"},  // a trailing CR stays, and the blanks before it
      {"\nx\n", "\nx\n"},          // line feeds are not trimmed
      {"SYSOP                    ", "SYSOP"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.in), c.out) << "input of " << c.in.size() << " bytes";
  }
}

TEST(CenterInFieldTest, PadsWithTheOddBlankOnTheRightAndWritesBack) {
  struct Case {
    std::string in;
    int width;
    std::string out;
    std::string written_back;
  } cases[] = {
      {"ab", 5, " ab  ", "ab"},
      {"abc", 5, " abc ", "abc"},
      {"  9600  ", 5, "9600 ", "9600"},
      {"abcdef", 5, "abcdef", "abcdef"},  // longer than the field: unchanged, not cut
      {"abcde", 5, "abcde", "abcde"},
      {"\t x\0"s, 3, " x ", "x"},
      {"", 3, "   ", ""},
      {"ab", 0, "ab", "ab"},
      {"ab", -4, "ab", "ab"},
  };
  for (Case& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(CenterInField(s, c.width), c.out) << c.in << " in " << c.width;
    EXPECT_EQ(s, c.written_back) << c.in << " in " << c.width;
  }
}

TEST(CenterTextTest, CentresInEightyColumns) {
  std::string empty;
  EXPECT_EQ(CenterText(empty), std::string(80, ' '));
  std::string prompt = " Press a key ";
  std::string centred = CenterText(prompt);
  EXPECT_EQ(prompt, "Press a key");
  EXPECT_EQ(centred, std::string(34, ' ') + "Press a key" + std::string(35, ' '));
}

TEST(NextTokenTest, SkipsRunsOfDelimiters) {
  struct Step {
    std::string token;
    std::string rest;
  };
  struct Case {
    std::string text;
    std::string delims;
    std::vector<Step> steps;
  } cases[] = {
      {":3::ON:", ":", {{"3", "ON:"}, {"ON", ""}, {"", ""}}},
      {":::", ":", {{"", ""}}},
      {"", ":", {{"", ""}}},
      {"3:ON", "", {{"3:ON", ""}}},  // no delimiters: the whole text is one token
      {"(14:35) NAME", "():", {{"14", "35) NAME"}, {"35", " NAME"}, {" NAME", ""}}},
      {"a;B", "b;", {{"a", "B"}, {"B", ""}}},  // exact, case-sensitive bytes
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    for (const Step& step : c.steps) {
      std::string token = "stale";
      NextToken(text, c.delims, token);
      EXPECT_EQ(token, step.token) << c.text;
      EXPECT_EQ(text, step.rest) << c.text;
    }
  }
}

TEST(SplitFieldsTest, FillsFromTheLowerBoundAndStopsAtTheFirstEmptyToken) {
  struct Case {
    std::string text;
    std::string delims;
    std::vector<std::string> before;
    std::vector<std::string> after;
  } cases[] = {
      {"3:ON", ":", {"", "", ""}, {"3", "ON", ""}},
      {"A;;B;", ";", {"", "", ""}, {"A", "B", ""}},
      {"A;;B;", ";", {""}, {"A"}},  // tokens beyond the array are dropped
      {"A;B", ";", {"x", "y", "z", "w"}, {"A", "B", "", "w"}},  // after the empty one: kept
      {"", ";", {"x", "y"}, {"", "y"}},
      {"A;B", ";", {}, {}},
  };
  for (Case& c : cases) {
    std::string text = c.text;
    std::vector<std::string> fields = c.before;
    SplitFields(text, c.delims, fields);
    EXPECT_EQ(fields, c.after) << c.text << " into " << c.before.size();
    EXPECT_EQ(text, c.text);
  }
}

TEST(TestBitTest, BitOneIsTheTopBitOfTheFirstByte) {
  const std::string bits = "\x41";
  for (int n = 1; n <= 8; ++n) {
    int16_t flag = -5;
    TestBit(bits, n, flag);
    EXPECT_EQ(flag, (n == 2 || n == 8) ? 1 : 0) << "bit " << n;
  }
  const std::string two = "\x00\x80"s;
  int16_t flag = 0;
  TestBit(two, 9, flag);
  EXPECT_EQ(flag, 1);
  TestBit(two, 16, flag);
  EXPECT_EQ(flag, 0);
}

TEST(TestBitTest, ABitOutsideTheStringIsAnIllegalFunctionCallOfTheUtilities) {
  for (int n : {9, 0, -1}) {
    int16_t flag = 7;
    try {
      TestBit("\xFF", n, flag);
      ADD_FAILURE() << "bit " << n;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, failure::kIllegalFunctionCall);
      EXPECT_TRUE(f.utility);
    }
    EXPECT_EQ(flag, 7);
  }
}

TEST(ReadNumberTest, ReadsAsMuchOfANumberAsThereIs) {
  struct Case {
    std::string in;
    double out;
  } cases[] = {
      {"03", 3},     {"  12", 12},   {"\t7", 7},    {"1994", 1994}, {"-5", -5}, {"+5", 5},
      {"12ab", 12},  {"ab12", 0},    {"", 0},       {"-", 0},       {".", 0},   {"2.5", 2.5},
      {".5x", 0.5},  {"1.2.3", 1.2}, {"1E2", 100},  {"1d2", 100},   {"1E", 1},  {"1E+", 1},
      {"2e-1", 0.2}, {"06-", 6},     {"12 34", 12}, {"0x10", 0},    {"inf", 0}, {"1 ", 1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadNumber(c.in), c.out) << c.in;
}

TEST(ReadNumberTest, WholeNumbersAreExactAndLongOnesRoundAsStrtodDoes) {
  struct Case {
    std::string in;
    double out;
  } cases[] = {
      {"123456789012345", 123456789012345.0},  // the most digits read without strtod
      {"-999999999999999", -999999999999999.0},
      {"0000000000000000001", 1},                // leading zeros count as digits
      {"9007199254740993", 9007199254740992.0},  // 2^53 + 1 rounds to even
      {"12345678901234567890", 12345678901234567890.0},
      {"15E1", 150},
      {"15D", 15},
      {"15.", 15},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.in), c.out) << c.in;
  EXPECT_TRUE(std::signbit(ReadNumber("-0")));
  EXPECT_TRUE(std::signbit(ReadNumber(" -00")));
  EXPECT_FALSE(std::signbit(ReadNumber("+0")));
}

TEST(ToInt16Test, RoundsHalfToEvenWithinSixteenBits) {
  struct Case {
    double in;
    int16_t out;
  } cases[] = {{0.5, 0}, {1.5, 2},       {2.5, 2},         {-2.5, -2},       {2.4, 2},
               {2.6, 3}, {32767, 32767}, {-32768, -32768}, {32767.4, 32767}, {-32768.5, -32768},
               {3.5, 4}, {-3.5, -4},     {-0.5, 0},        {-2.6, -3},       {0.49999999, 0}};
  for (const Case& c : cases) EXPECT_EQ(ToInt16(c.in), c.out) << c.in;
  for (double bad : {32767.5, 40000.0, -32769.0, 1e300, std::nan("")}) {
    try {
      ToInt16(bad);
      ADD_FAILURE() << bad;
    } catch (const Failure& f) {
      EXPECT_EQ(f.number, failure::kOverflow) << bad;
    }
  }
}

TEST(UpperCaseTest, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("on:Off z\x81\xe9"), "ON:OFF Z\x81\xe9");
}

TEST(FitFieldTest, CutsOrPadsOnTheRight) {
  EXPECT_EQ(FitField("abc", 5), "abc  ");
  EXPECT_EQ(FitField("abcdef", 3), "abc");
  EXPECT_EQ(FitField("", 2), "  ");
  EXPECT_EQ(FitField("ab", 0), "");
}

}  // namespace
}  // namespace nodlog
