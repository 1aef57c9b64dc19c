#include "support/dates.h"

#include <cstdlib>

#include "platform/exit_status.h"
#include "support/strings.h"

namespace nodlog {
namespace {

// A field of the date as a number, 0 when the date is too short to hold it.
int16_t DateField(std::string_view date, size_t start, size_t length) {
  if (start >= date.size()) return 0;
  return ToInt16(ReadNumber(date.substr(start, length)));
}

// 16-bit integer arithmetic: a result outside the range is the overflow failure.
int16_t Checked16(int32_t value) {
  if (value < -32768 || value > 32767) throw Failure{failure::kOverflow};
  return static_cast<int16_t>(value);
}

// The last `digits` digits of |value|, zero-padded.
std::string LastDigits(int16_t value, size_t digits) {
  std::string text = std::to_string(std::abs(static_cast<int32_t>(value)));
  if (text.size() < digits) text.insert(0, digits - text.size(), '0');
  return text.substr(text.size() - digits);
}

}  // namespace

int16_t DateMonth(std::string_view date) { return DateField(date, 0, 2); }
int16_t DateDay(std::string_view date) { return DateField(date, 3, 2); }
int16_t DateYear(std::string_view date) { return DateField(date, 6, std::string_view::npos); }

int32_t Date2Julian(Platform& platform, std::string_view date) {
  int16_t m = DateMonth(date);
  int16_t d = DateDay(date);
  int16_t y = DateYear(date);
  if (y < 1583) {
    const std::string what = "Date2Julian: Year is less than 1583";
    platform.Screen().Print(what, true);
    throw ProgramEnd{exit_status::kDone, what};
  }
  // The year is counted from March, so that the leap day ends it.
  if (m > 2) {
    m = Checked16(m - 3);
  } else {
    m = Checked16(m + 9);
    y = Checked16(y - 1);
  }
  int16_t c = static_cast<int16_t>(y / 100);
  int16_t r = static_cast<int16_t>(y % 100);
  int16_t month_days = Checked16(Checked16(153 * m + 2) / 5);
  int16_t small_terms = Checked16(month_days + d);
  return (int32_t{146097} * c) / 4 + (int32_t{1461} * r) / 4 + small_terms + 1721119;
}

int32_t DaysBetween(Platform& platform, std::string_view first, std::string_view second) {
  int32_t a = Date2Julian(platform, first);
  int32_t b = Date2Julian(platform, second);
  return a >= b ? a - b : b - a;
}

int16_t DayOfYear(Platform& platform, std::string_view date) {
  int16_t y = DateYear(date);
  std::string year_before_end = MakeDate(12, 31, Checked16(y - 1));
  return static_cast<int16_t>(
      static_cast<uint16_t>(DaysBetween(platform, year_before_end, date) & 0xFFFF));
}

std::string MakeDate(int16_t month, int16_t day, int16_t year) {
  return LastDigits(month, 2) + "-" + LastDigits(day, 2) + "-" + LastDigits(year, 4);
}

}  // namespace nodlog
