// Placeholder definitions; the real routines replace this file.
#include "support/dates.h"

namespace nodlog {
int16_t DateMonth(std::string_view) { return 0; }
int16_t DateDay(std::string_view) { return 0; }
int16_t DateYear(std::string_view) { return 0; }
int32_t Date2Julian(Platform&, std::string_view) { return 0; }
int32_t DaysBetween(Platform&, std::string_view, std::string_view) { return 0; }
int16_t DayOfYear(Platform&, std::string_view) { return 0; }
std::string MakeDate(int16_t, int16_t, int16_t) { return {}; }
}  // namespace nodlog
