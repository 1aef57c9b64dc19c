/*
 * Converts between code page 437 bytes and UTF-8 text, and prepares text for a terminal or for
 * JSON. Bytes below 0x80 pass unchanged both ways between Cp437ToText and TextToCp437; the rest go
 * through the platform's table. ShowControls is one-way: TextToCp437 never turns a glyph back into
 * its control byte.
 */
#include "kestrel/reading/cp437.h"

#include <cstdio>

#include "platform/cp437.h"

namespace nodlog::kestrel {
namespace {

// Decodes one UTF-8 sequence at `i`; false when it is malformed.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& c) {
  auto b = static_cast<uint8_t>(s[i]);
  int extra = b < 0x80             ? 0
              : (b & 0xE0) == 0xC0 ? 1
              : (b & 0xF0) == 0xE0 ? 2
              : (b & 0xF8) == 0xF0 ? 3
                                   : -1;
  // Checked before the loop reads ahead, so a sequence cut off by the end fails; `i` moves only on
  // success.
  if (extra < 0 || i + extra >= s.size()) return false;
  // Keeps the lead byte's payload: for E2 86 90, 0xE2 & 0x0F is 2, then 0x86, then 0x2190.
  c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto cb = static_cast<uint8_t>(s[i + k]);
    if ((cb & 0xC0) != 0x80) return false;
    c = (c << 6) | (cb & 0x3F);
  }
  i += extra + 1;
  return true;
}

}  // namespace

std::string Cp437ToText(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // Unsigned, since a signed char of 0x80 or more would be negative and pass as ASCII.
    auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out.push_back(ch);
    } else {
      out += Cp437ToUtf8(b);
    }
  }
  return out;
}

bool TextToCp437(std::string_view text, std::string& bytes, std::string& error) {
  // On failure `bytes` keeps what was converted before the bad character.
  bytes.clear();
  size_t i = 0;
  while (i < text.size()) {
    char32_t c = 0;
    if (!DecodeUtf8(text, i, c)) {
      error = "is not valid UTF-8";
      return false;
    }
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    int found = -1;
    // ASCII is already handled, so only the upper half is searched.
    for (int b = 0x80; b < 0x100 && found < 0; ++b) {
      if (Cp437ToUnicode(static_cast<uint8_t>(b)) == c) found = b;
    }
    if (found < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      error = std::string("holds the character ") + code + ", which code page 437 does not have";
      return false;
    }
    bytes.push_back(static_cast<char>(found));
  }
  return true;
}

std::string ShowControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto b = static_cast<uint8_t>(ch);
    if ((b < 0x20 && ch != '\n') || b == 0x7F) {
      out += Cp437ToUtf8(b);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string EscapeDelInJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  // 0x7F is never part of a UTF-8 sequence, and inside a JSON string it can only be DEL.
  for (char c : json) {
    if (c == '\x7f') {
      out += "\\u007f";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace nodlog::kestrel
