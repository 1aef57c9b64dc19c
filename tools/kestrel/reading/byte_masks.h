#ifndef NODLOG_TOOLS_KESTREL_READING_BYTE_MASKS_H_
#define NODLOG_TOOLS_KESTREL_READING_BYTE_MASKS_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nodlog::kestrel {

// Which of the sixteen bytes at `p` are `c`: bit k for byte k. One compare of all sixteen
// where the processor has SSE2 (every x86-64 has), else byte by byte.
inline uint32_t ByteMask16(const char* p, char c) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
#else
  uint32_t mask = 0;
  for (int k = 0; k < 16; ++k) mask |= static_cast<uint32_t>(p[k] == c) << k;
  return mask;
#endif
}

// The same of the 62 bytes at `p`, a caller-log record's text: bits 0 to 61 (62 and 63
// clear), from the sixteen bytes at 0, 16, 32 and 46 (the last sixteen overlapping).
inline uint64_t ByteMask62(const char* p, char c) {
  return static_cast<uint64_t>(ByteMask16(p, c)) |
         static_cast<uint64_t>(ByteMask16(p + 16, c)) << 16 |
         static_cast<uint64_t>(ByteMask16(p + 32, c)) << 32 |
         static_cast<uint64_t>(ByteMask16(p + 46, c)) << 46;
}

// The first eight bytes of `bytes` as one word, in the order memcpy loads them, whatever the
// byte order; a text shorter than eight is padded with NUL.
template <size_t N>
constexpr uint64_t Word(const char (&bytes)[N]) {
  std::array<char, 8> eight{};
  std::copy_n(bytes, std::min<size_t>(N - 1, 8), eight.begin());
  return std::bit_cast<uint64_t>(eight);
}

}  // namespace nodlog::kestrel

#endif  // NODLOG_TOOLS_KESTREL_READING_BYTE_MASKS_H_
