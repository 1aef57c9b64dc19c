#include "support/dates.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_platform.h"

namespace nodlog {
namespace {

constexpr char kYearMessage[] = "Date2Julian: Year is less than 1583";

TEST(DateFieldsTest, ReadTheirCharactersAsNumbers) {
  struct Case {
    std::string date;
    int16_t month, day, year;
  } cases[] = {
      {"03-06-1994", 3, 6, 1994},
      {"12-31-0005", 12, 31, 5},
      {" 3/ 6/1994", 3, 6, 1994},  // separators are never checked
      {"ab-cd-efgh", 0, 0, 0},     // no digits: 0
      {"1", 1, 0, 0},              // too short for the later fields
      {"", 0, 0, 0},
      {"03-06-1994xyz", 3, 6, 1994},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateMonth(c.date), c.month) << c.date;
    EXPECT_EQ(DateDay(c.date), c.day) << c.date;
    EXPECT_EQ(DateYear(c.date), c.year) << c.date;
  }
}

TEST(DateFieldsTest, AYearBeyondSixteenBitsOverflows) {
  try {
    DateYear("01-01-99999");
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, failure::kOverflow);
  }
}

TEST(Date2JulianTest, GivesAstronomicalJulianDayNumbers) {
  testing::FakePlatform platform;
  struct Case {
    std::string date;
    int32_t julian;
  } cases[] = {
      {"01-01-2000", 2451545}, {"12-31-1999", 2451544}, {"03-01-2000", 2451605},
      {"01-01-1970", 2440588}, {"10-15-1583", 2299526}, {"12-31-9999", 5373484},
      {"13-01-1999", 2451545},  // month 13 is January of the next year
      {"02-30-1999", 2451240},  // and a day past its month runs on
  };
  for (const Case& c : cases) EXPECT_EQ(Date2Julian(platform, c.date), c.julian) << c.date;

  int32_t new_year = Date2Julian(platform, "01-01-1994");
  EXPECT_EQ(Date2Julian(platform, "03-06-1994") - new_year, 64);
  EXPECT_EQ(Date2Julian(platform, "03-06-1994") - Date2Julian(platform, "12-31-1993"), 65);
  EXPECT_EQ(Date2Julian(platform, "02-28-1583") - Date2Julian(platform, "01-01-1583"), 58);
}

TEST(DaysBetweenTest, IsNeverNegative) {
  testing::FakePlatform platform;
  EXPECT_EQ(DaysBetween(platform, "03-06-1994", "01-01-1994"), 64);
  EXPECT_EQ(DaysBetween(platform, "01-01-1994", "03-06-1994"), 64);
  EXPECT_EQ(DaysBetween(platform, "01-01-1994", "01-01-1994"), 0);
}

TEST(DayOfYearTest, CountsFromTheFirstOfJanuary) {
  testing::FakePlatform platform;
  struct Case {
    std::string date;
    int16_t day;
  } cases[] = {
      {"01-01-2000", 1},  {"03-06-1994", 65}, {"12-31-1993", 365}, {"12-31-1996", 366},
      {"02-29-1996", 60}, {"03-01-2000", 61}, {"03-01-1900", 60},  {"01-01-1584", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DayOfYear(platform, c.date), c.day) << c.date;
}

TEST(MakeDateTest, PadsAndCutsEachNumberWithoutItsSign) {
  struct Case {
    int16_t month, day, year;
    std::string date;
  } cases[] = {
      {3, 6, 1994, "03-06-1994"},  {12, 31, 5, "12-31-0005"},     {0, 0, 0, "00-00-0000"},
      {7, 4, 12345, "07-04-2345"}, {-3, -6, -1994, "03-06-1994"}, {123, 456, -32768, "23-56-2768"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeDate(c.month, c.day, c.year), c.date);
}

// A date the formula cannot take writes its message where the cursor stands, in the
// current colours, and ends the program with status 0.
TEST(DateEndTest, AYearBelow1583EndsTheProgramWithItsMessage) {
  struct Case {
    const char* what;
    std::string date;
    bool day_of_year;
  } cases[] = {
      {"Date2Julian", "10-15-1582", false}, {"Date2Julian", "01-01-0000", false},
      {"DayOfYear", "01-01-1583", true},    {"DayOfYear", "12-31-1583", true},
      {"DayOfYear", "06-15-1066", true},
  };
  for (const Case& c : cases) {
    testing::FakePlatform platform;
    ScreenBuffer& screen = platform.Screen();
    screen.SetColor(14, 1);
    screen.Locate(5, 3);
    try {
      if (c.day_of_year) {
        DayOfYear(platform, c.date);
      } else {
        Date2Julian(platform, c.date);
      }
      ADD_FAILURE() << c.what << " " << c.date << " returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.status, 0);
    }
    std::string row = screen.RowText(5);
    EXPECT_EQ(row.substr(2, sizeof kYearMessage - 1), kYearMessage) << c.date;
    EXPECT_EQ(row.substr(0, 2), "  ");
    EXPECT_EQ(screen.At(5, 3).attr, 0x1E);
    EXPECT_EQ(screen.CursorRow(), 6);  // the message is a line
    EXPECT_EQ(screen.CursorCol(), 1);
  }
}

}  // namespace
}  // namespace nodlog
