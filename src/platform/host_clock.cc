#include "platform/host_clock.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace nodlog {
namespace {

tm LocalNow() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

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
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return buf;
}

std::string LocalTime() {
  tm t = LocalNow();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

}  // namespace nodlog
