#ifndef NODLOG_TOOLS_KESTREL_READING_CP437_H_
#define NODLOG_TOOLS_KESTREL_READING_CP437_H_

#include <string>
#include <string_view>

namespace nodlog::kestrel {

// Text fields of the package files in a readable form and back, without loss: printable
// ASCII stands for itself, 0x80-0xFF for its code page 437 character, and the control bytes
// 0x00-0x1F and 0x7F for the control characters of the same number (written as escapes in
// TOML). Every byte string has exactly one such text.
std::string Cp437ToText(std::string_view bytes);
// The reverse. False (with `error` saying which character) for text that is not UTF-8 or
// holds a character without a code page 437 byte.
bool TextToCp437(std::string_view text, std::string& bytes, std::string& error);

// What callers wrote, made safe for a terminal: `text` (UTF-8) with each control byte
// (0x00-0x1F but the line feed, and 0x7F) shown as the PC's glyph for it (ESC as "←").
std::string ShowControls(std::string_view text);
// JSON as nlohmann dumps it (control characters escaped already) with DEL escaped too
// ("\u007f"), which JSON lets stand raw.
std::string EscapeDelInJson(std::string_view json);

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_CP437_H_
