#ifndef NODLOG_SUPPORT_BYTES_H_
#define NODLOG_SUPPORT_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nodlog {

// Little-endian fields of the fixed record layouts.
inline int16_t GetInt16(std::string_view bytes, size_t offset) {
  auto lo = static_cast<uint8_t>(bytes[offset]);
  auto hi = static_cast<uint8_t>(bytes[offset + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}
inline uint16_t GetUint16(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(GetInt16(bytes, offset));
}
inline void PutInt16(std::string& bytes, size_t offset, int16_t value) {
  auto v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<char>(v & 0xFF);
  bytes[offset + 1] = static_cast<char>(v >> 8);
}
// A text field of `width` bytes at `offset`, as stored (padding included).
inline std::string GetText(std::string_view bytes, size_t offset, size_t width) {
  return std::string(bytes.substr(offset, width));
}
// Stores `text` into the field, cut or blank-padded to `width`.
inline void PutText(std::string& bytes, size_t offset, size_t width, std::string_view text) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = i < text.size() ? text[i] : ' ';
}

}  // namespace nodlog

#endif  // NODLOG_SUPPORT_BYTES_H_
