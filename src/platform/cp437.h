#ifndef NODLOG_PLATFORM_CP437_H_
#define NODLOG_PLATFORM_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// The Unicode code point shown for a code page 437 byte. Every byte is a glyph: 0x01-0x1F and
// 0x7F are the PC's symbols (smileys, card suits, arrows, the house), 0x00 is a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// The UTF-8 encoding of that glyph, 1 to 3 bytes.
std::string_view Cp437ToUtf8(uint8_t byte);

// A whole byte string as UTF-8 glyphs.
std::string Cp437StringToUtf8(std::string_view bytes);

}  // namespace nodlog

#endif  // NODLOG_PLATFORM_CP437_H_
