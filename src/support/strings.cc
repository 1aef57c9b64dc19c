#include "support/strings.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/failure.h"

namespace nodlog {
namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// Runs `body`, turning an exhausted heap into the out-of-memory failure. `utility` marks
// the routines whose failures the fallback handler may take.
template <typename Body>
auto GuardMemory(bool utility, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    throw Failure{failure::kOutOfMemory, utility};
  }
}

std::string TrimText(std::string_view s) { return std::string(TrimmedView(s)); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view TrimmedView(std::string_view s) {
  size_t first = 0;
  while (first < s.size() && IsTrimmed(s[first])) ++first;
  if (first == s.size()) return {};
  size_t last = s.size();
  // Fields are mostly blank-padded: their blanks go eight at a time.
  static constexpr std::string_view kEightBlanks = "        ";
  while (last - first >= 8 && s.substr(last - 8, 8) == kEightBlanks) last -= 8;
  while (IsTrimmed(s[last - 1])) --last;
  return s.substr(first, last - first);
}

std::string Trim(std::string_view s) {
  return GuardMemory(false, [&] { return TrimText(s); });
}

std::string CenterInField(std::string& s, int width) {
  return GuardMemory(true, [&] {
    s = TrimText(s);
    int pad = width - static_cast<int>(s.size());
    if (pad <= 0) return s;
    int left = pad / 2;
    std::string result(static_cast<size_t>(left), ' ');
    result += s;
    result.append(static_cast<size_t>(pad - left), ' ');
    return result;
  });
}

std::string CenterText(std::string& s) { return CenterInField(s, 80); }

void NextToken(std::string& text, std::string_view delims, std::string& token) {
  GuardMemory(true, [&] {
    token.clear();
    if (text.empty()) return;
    auto is_delim = [&](char c) { return delims.find(c) != std::string_view::npos; };
    const size_t n = text.size();
    size_t i = 0;  // first non-delimiter
    while (i < n && is_delim(text[i])) ++i;
    if (i == n) {
      text.clear();
      return;
    }
    size_t j = i;  // first delimiter after the token
    while (j < n && !is_delim(text[j])) ++j;
    if (j == n) {
      token = text.substr(i);
      text.clear();
      return;
    }
    size_t k = j;  // start of what is left
    while (k < n && is_delim(text[k])) ++k;
    token = text.substr(i, j - i);
    text = k == n ? std::string() : text.substr(k);
  });
}

void SplitFields(std::string_view text, std::string_view delims, std::span<std::string> fields) {
  GuardMemory(true, [&] {
    std::string rest(text);
    for (std::string& field : fields) {
      NextToken(rest, delims, field);
      if (field.empty()) break;
    }
  });
}

void TestBit(std::string_view bits, int n, int16_t& flag) {
  if (n < 1 || static_cast<size_t>(n - 1) / 8 >= bits.size()) {
    throw Failure{failure::kIllegalFunctionCall, true};
  }
  auto byte = static_cast<uint8_t>(bits[static_cast<size_t>(n - 1) / 8]);
  // Bit 1 of a byte is its most significant bit, bit 8 (n mod 8 = 0) its least.
  int r = n % 8;
  int mask = r == 0 ? 1 : 0x100 >> r;
  flag = (byte & mask) != 0 ? 1 : 0;
}

double ReadNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  // A whole number of up to 15 digits (every field a run reads is one) is exact as a double
  // and is what strtod would give, "-0" as -0.0 included; anything else goes to strtod.
  {
    size_t d = i;
    const bool negative = d < s.size() && s[d] == '-';
    if (d < s.size() && (s[d] == '+' || s[d] == '-')) ++d;
    const size_t first = d;
    int64_t whole = 0;
    while (d < s.size() && d - first < 16 && IsDigit(s[d])) whole = whole * 10 + (s[d++] - '0');
    const bool more = d < s.size() && (IsDigit(s[d]) || s[d] == '.' || s[d] == 'E' || s[d] == 'e' ||
                                       s[d] == 'D' || s[d] == 'd');
    if (d > first && d - first <= 15 && !more) {
      const auto value = static_cast<double>(whole);
      return negative ? -value : value;
    }
  }
  // The longest prefix that reads as [sign] digits [. digits] [E|D [sign] digits],
  // copied into the form strtod reads.
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.push_back(s[i++]);
  bool mantissa_digits = false;
  while (i < s.size() && IsDigit(s[i])) {
    number.push_back(s[i++]);
    mantissa_digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    number.push_back(s[i++]);
    while (i < s.size() && IsDigit(s[i])) {
      number.push_back(s[i++]);
      mantissa_digits = true;
    }
  }
  if (!mantissa_digits) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t e = i + 1;
    std::string exponent = "e";
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) exponent.push_back(s[e++]);
    bool exponent_digits = false;
    while (e < s.size() && IsDigit(s[e])) {
      exponent.push_back(s[e++]);
      exponent_digits = true;
    }
    if (exponent_digits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

double RoundHalfEven(double value) {
  // Doubles of 2^52 and beyond (and NaN) are whole already. Below that the truncation to
  // 64 bits is exact and so is the fraction left over. Done by hand so that the program
  // needs no maths library at start-up.
  if (!(value > -4503599627370496.0 && value < 4503599627370496.0)) return value;
  auto whole = static_cast<int64_t>(value);
  const double fraction = value - static_cast<double>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) ++whole;
  if (fraction < -0.5 || (fraction == -0.5 && (whole & 1) != 0)) --whole;
  return static_cast<double>(whole);
}

int16_t ToInt16(double value) {
  double rounded = RoundHalfEven(value);
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) throw Failure{failure::kOverflow};
  return static_cast<int16_t>(rounded);
}

std::string UpperCase(std::string_view s) {
  std::string result(s);
  for (char& c : result) c = AsciiUpper(c);
  return result;
}

std::string FitField(std::string_view s, size_t width) {
  std::string result(s.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

}  // namespace nodlog
