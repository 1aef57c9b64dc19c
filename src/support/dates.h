#ifndef NODLOG_SUPPORT_DATES_H_
#define NODLOG_SUPPORT_DATES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace nodlog {

// Fields of a "MM-DD-YYYY" date: characters 1-2, 4-5 and 7 to the end, read as numbers
// (no number gives 0). Separators are never checked.
int16_t DateMonth(std::string_view date);
int16_t DateDay(std::string_view date);
int16_t DateYear(std::string_view date);

// Julian day number (01-01-2000 is 2451545), in the 16/32-bit arithmetic of the formula.
// A year below 1583 writes "Date2Julian: Year is less than 1583" at the cursor and ends
// the program (status 0).
int32_t Date2Julian(Platform& platform, std::string_view date);
// |Date2Julian(first) - Date2Julian(second)|, the first converted first.
int32_t DaysBetween(Platform& platform, std::string_view first, std::string_view second);
// 1 for 1 January; the low 16 bits of the day count from 31 December of the year before.
int16_t DayOfYear(Platform& platform, std::string_view date);
// "MM-DD-YYYY", each number without sign, zero-padded and cut to its last digits.
std::string MakeDate(int16_t month, int16_t day, int16_t year);

}  // namespace nodlog

#endif  // NODLOG_SUPPORT_DATES_H_
