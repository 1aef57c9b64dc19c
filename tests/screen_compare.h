#ifndef NODLOG_TESTS_SCREEN_COMPARE_H_
#define NODLOG_TESTS_SCREEN_COMPARE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_buffer.h"

namespace nodlog::testing {

// A whole expected screen: 25 rows of 80 glyph bytes (code page 437) and 25 rows of 80
// attribute bytes.
struct ScreenImage {
  std::vector<std::string> text;
  std::vector<std::string> attrs;
};

// Attribute bytes written as two hex digits each ("1F4E" is 0x1F, 0x4E).
inline std::string AttributesFromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

inline std::string HexOfAttributes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (char b : bytes) {
    hex += kHex[static_cast<unsigned char>(b) >> 4];
    hex += kHex[static_cast<unsigned char>(b) & 15];
  }
  return hex;
}

// Compares every cell; reports each row that differs, its attributes in hex.
inline void ExpectScreen(const ScreenBuffer& actual, const ScreenImage& expected) {
  ASSERT_EQ(expected.text.size(), 25u);
  ASSERT_EQ(expected.attrs.size(), 25u);
  for (int row = 1; row <= 25; ++row) {
    const std::string& want_text = expected.text[row - 1];
    const std::string& want_attrs = expected.attrs[row - 1];
    ASSERT_EQ(want_text.size(), 80u) << "expected text of row " << row;
    ASSERT_EQ(want_attrs.size(), 80u) << "expected attributes of row " << row;
    EXPECT_EQ(actual.RowText(row), want_text) << "text of row " << row;
    EXPECT_EQ(HexOfAttributes(actual.RowAttributes(row)), HexOfAttributes(want_attrs))
        << "attributes of row " << row;
  }
}

}  // namespace nodlog::testing

#endif  // NODLOG_TESTS_SCREEN_COMPARE_H_
