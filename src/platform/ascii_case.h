#ifndef NODLOG_PLATFORM_ASCII_CASE_H_
#define NODLOG_PLATFORM_ASCII_CASE_H_

#include <string_view>

namespace nodlog {

// Case as DOS has it: only the ASCII letters have two cases; every other byte, code page 437
// letters included, is its own upper and lower case.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_ASCII_CASE_H_
