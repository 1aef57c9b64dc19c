#include "platform/host_clock.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace nodlog {
namespace {

tm LocalNow() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local;
}

// Appends `value` as printf's "%0<width>d" writes it (a minus sign counted in the width):
// by hand, so that a run needs no formatted output from the C library.
void AppendPadded(std::string& out, int value, size_t width) {
  auto magnitude = static_cast<uint64_t>(value < 0 ? -static_cast<int64_t>(value) : value);
  if (value < 0) {
    out.push_back('-');
    width = width > 0 ? width - 1 : 0;
  }
  char digits[20];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  out.append(width > n ? width - n : 0, '0');
  while (n > 0) out.push_back(digits[--n]);
}

}  // namespace

std::string ClockFields(int a, int b, int c, char separator, size_t last_width) {
  std::string out;
  AppendPadded(out, a, 2);
  out.push_back(separator);
  AppendPadded(out, b, 2);
  out.push_back(separator);
  AppendPadded(out, c, last_width);
  return out;
}

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SleepSeconds(double seconds) {
  if (!(seconds > 0)) {
    return;
  }
  double whole = std::floor(seconds);
  timespec left{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::string LocalDate() {
  tm t = LocalNow();
  return ClockFields(t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, '-', 4);
}

std::string LocalTime() {
  tm t = LocalNow();
  return ClockFields(t.tm_hour, t.tm_min, t.tm_sec, ':', 2);
}

}  // namespace nodlog
