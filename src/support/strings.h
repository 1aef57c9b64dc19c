#ifndef NODLOG_SUPPORT_STRINGS_H_
#define NODLOG_SUPPORT_STRINGS_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nodlog {

// The text without leading and trailing blanks, TABs and NULs; inner ones stay, and no
// other character (CR, LF) is removed.
std::string Trim(std::string_view s);
// Trim as a view of `s`: nothing is copied.
std::string_view TrimmedView(std::string_view s);

// Trims `s` in place and returns it centred in `width` columns with blanks, the odd blank
// on the right. A text as long as the field or longer comes back unchanged.
std::string CenterInField(std::string& s, int width);
// CenterInField with width 80.
std::string CenterText(std::string& s);

// Takes the first token of `text` into `token`; `text` loses the token and the delimiters
// after it. Leading delimiters are skipped and a run of delimiters is one separator, so an
// empty token comes only when nothing is left. An empty delimiter set makes the whole text
// one token.
void NextToken(std::string& text, std::string_view delims, std::string& token);

// Fills `fields` in order with the tokens of `text` (NextToken on a copy), stopping after
// the first empty token; elements after it keep what they held. Tokens beyond the array
// are dropped.
void SplitFields(std::string_view text, std::string_view delims, std::span<std::string> fields);

// flag = 1 when bit `n` of the bit-string is set, else 0. Bit 1 is 0x80 of the first byte,
// bit 8 its 0x01, bit 9 0x80 of the second byte. A bit number below 1 or beyond the string
// is Failure{5, utility}.
void TestBit(std::string_view bits, int n, int16_t& flag);

// A decimal number read as BASIC's VAL reads it: leading blanks skipped, reading stops at
// the first character that cannot continue a number (sign, digits, one point, exponent),
// no number gives 0.
double ReadNumber(std::string_view s);

// The nearest whole number, halves going to the even neighbour (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double value);

// Rounds half to even and stores into 16 bits; outside -32768..32767 it is Failure 6.
int16_t ToInt16(double value);

// Trim, CenterInField, CenterText, NextToken and SplitFields turn an exhausted heap into
// Failure 7; all but Trim mark it as a failure of the utilities.

// Upper-cases the letters a to z only.
std::string UpperCase(std::string_view s);

// `s` cut or blank-padded on the right to exactly `width` bytes.
std::string FitField(std::string_view s, size_t width);

// The value of the first `name` of `environment` ("NAME=value" strings, the name in exact
// case), if any.
std::optional<std::string> EnvironmentValue(const std::vector<std::string>& environment,
                                            std::string_view name);

}  // namespace nodlog

#endif  // NODLOG_SUPPORT_STRINGS_H_
