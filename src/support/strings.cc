// Placeholder definitions; the real routines replace this file.
#include "support/strings.h"

namespace nodlog {
std::string Trim(std::string_view s) { return std::string(s); }
std::string CenterInField(std::string& s, int) { return s; }
std::string CenterText(std::string& s) { return s; }
void NextToken(std::string& text, std::string_view, std::string& token) { token = text; text.clear(); }
void SplitFields(std::string_view, std::string_view, std::span<std::string>) {}
void TestBit(std::string_view, int, int16_t& flag) { flag = 0; }
double ReadNumber(std::string_view) { return 0; }
int16_t ToInt16(double v) { return static_cast<int16_t>(v); }
std::string UpperCase(std::string_view s) { return std::string(s); }
std::string FitField(std::string_view s, size_t) { return std::string(s); }
}  // namespace nodlog
