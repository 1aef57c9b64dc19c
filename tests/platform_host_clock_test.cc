#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/host_clock.h"

namespace nodlog {
namespace {

// The date and time of day are written by hand; they must read as printf's "%02d" and
// "%0Nd" would write them, whatever the clock gives (a faked clock can give any year).
TEST(ClockFieldsTest, WritesTheFieldsAsPrintfWould) {
  struct Case {
    int a, b, c;
    char separator;
    size_t last_width;
  } cases[] = {
      {1, 4, 2027, '-', 4},  {12, 31, 1980, '-', 4}, {1, 1, 999, '-', 4},
      {1, 1, 12345, '-', 4}, {0, 0, 0, ':', 2},      {23, 59, 60, ':', 2},
      {-1, -12, -5, '-', 4}, {100, 7, 0, ':', 2},    {INT_MAX, INT_MIN, INT_MIN, '-', 4},
      {5, 5, -1234, '-', 4}, {9, 10, 99, ':', 2},    {-9, 0, -99, ':', 2},
  };
  for (const Case& c : cases) {
    char format[32];
    std::snprintf(format, sizeof format, "%%02d%c%%02d%c%%0%zud", c.separator, c.separator,
                  c.last_width);
    char expected[96];
    std::snprintf(expected, sizeof expected, format, c.a, c.b, c.c);
    EXPECT_EQ(ClockFields(c.a, c.b, c.c, c.separator, c.last_width), expected)
        << c.a << " " << c.b << " " << c.c;
  }
}

}  // namespace
}  // namespace nodlog
