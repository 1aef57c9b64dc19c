#ifndef NODLOG_PLATFORM_HOST_CLOCK_H_
#define NODLOG_PLATFORM_HOST_CLOCK_H_

#include <cstddef>
#include <string>

namespace nodlog {

// The host's clocks, through the C library's standard calls only (clock_gettime,
// nanosleep, time, localtime_r), so that a faked clock moves them all.

// Seconds of the monotonic clock since some fixed moment.
double MonotonicSeconds();
// Sleeps for the time given (the whole of it, signals or not); nothing for 0 or less.
void SleepSeconds(double seconds);
// Today as "MM-DD-YYYY" and the time of day as "HH:MM:SS", local time.
std::string LocalDate();
std::string LocalTime();
// `a`, `b` and `c` joined by `separator`, as printf's "%02d", "%02d" and "%0<last_width>d"
// write them ("MM-DD-YYYY", "HH:MM:SS").
std::string ClockFields(int a, int b, int c, char separator, size_t last_width);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_HOST_CLOCK_H_
