#include "support/files.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

namespace nodlog {
namespace {

// Only this many characters of a name are handed to DOS.
constexpr size_t kMaxNameLength = 79;

}  // namespace

bool FileExists(Platform& platform, std::string_view name) {
  name = name.substr(0, std::min(name.size(), kMaxNameLength));
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return false;
  try {
    return platform.CanOpenForReading(std::string(name));
  } catch (const Failure&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

std::string DosPathFromFile(std::string_view path) {
  std::string dos(path);
  if (!dos.empty() && dos[0] == '/') dos[0] = '\\';
  return dos;
}

void FileExists(Platform& platform, std::string_view name, int16_t& flag) {
  flag = FileExists(platform, name) ? -1 : 0;
}

std::string AbsentFileText(Platform& platform, const std::string& path, const std::string& shown) {
  const std::string why = platform.WhyAbsent(path);
  if (why.empty()) return shown + " not found";
  // A directory is there but no file: its name leads. A drive without a mapping is why
  // nothing at all is there.
  return why.starts_with("is ") ? shown + " " + why : shown + ": " + why;
}

void DeleteFile(Platform& platform, std::string_view name, int16_t& failed) {
  if (!FileExists(platform, name)) {
    failed = -1;
    return;
  }
  try {
    platform.Remove(std::string(name));
  } catch (const Failure&) {
    failed = -1;
  } catch (const std::exception&) {
    failed = -1;
  }
}

void WaitTicks(Platform& platform, int n) {
  const auto count = static_cast<uint16_t>(n);
  if (count == 0) return;
  // The first tick ends at the next boundary of the counter, so the wait lasts between
  // count - 1 and count ticks.
  const double end = std::floor(platform.Ticks()) + count;
  for (double now = platform.Ticks(); now < end; now = platform.Ticks()) {
    platform.Sleep((end - now) / kTicksPerSecond);
  }
}

bool WaitSecondsOrKey(Platform& platform, double seconds) {
  const double end = platform.Ticks() + seconds * kTicksPerSecond;
  for (;;) {
    if (platform.ReadKey().has_value()) return true;
    const double now = platform.Ticks();
    if (now >= end) return false;
    platform.Sleep(std::min(1.0, end - now) / kTicksPerSecond);
  }
}

bool ShareInstalled(Platform& platform) { return platform.ShareInstalled(); }
bool NovellPresent(Platform& platform) { return platform.NovellPresent(); }

void UtilErrorExit(Platform& platform, int16_t number) {
  ScreenBuffer& screen = platform.Screen();
  screen.SetColor(14, 1);
  screen.Clear();
  // As BASIC prints a number: the sign's place (a blank when positive), the digits, a blank.
  const std::string sign = number < 0 ? "" : " ";
  screen.Print("Error " + sign + std::to_string(number) + " ", true);
  screen.SetColor(15, 1);
  throw ProgramEnd{number, "Error " + std::to_string(number)};
}

}  // namespace nodlog
