/*
 * Widens bytes to two-byte units and narrows them back, sixteen at a time with SSE2; a scalar loop
 * takes what the blocks leave, and when narrowing finds the exact stop.
 */
#include "text/latin1.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav::text {

void latin1ToUtf16Into(const unsigned char* p, std::size_t n, char16_t* o) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; n - i >= 16; i += 16) {
    __m128i v;
    std::memcpy(&v, p + i, 16);
    // Interleaving with zero puts each byte in the low half of a little-endian unit, so 0x41
    // becomes 0x0041.
    __m128i lo = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    __m128i hi = _mm_unpackhi_epi8(v, _mm_setzero_si128());
    std::memcpy(o + i, &lo, 16);
    std::memcpy(o + i + 8, &hi, 16);
  }
#endif
  for (; i < n; ++i) o[i] = p[i];
}

std::size_t utf16ToLatin1Prefix(const char* units, std::size_t count, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
  for (; count - i >= 16; i += 16) {
    __m128i a, b;
    std::memcpy(&a, units + 2 * i, 16);
    std::memcpy(&b, units + 2 * i + 16, 16);
    __m128i over = _mm_and_si128(_mm_or_si128(a, b), high);
    // Leaves i at the block's start: with U+0100 at index 20, the scalar loop writes 16 to 19 and
    // 20 is returned.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, _mm_setzero_si128())) != 0xFFFF) break;
    __m128i packed = _mm_packus_epi16(a, b);
    std::memcpy(out + i, &packed, 16);
  }
#endif
  for (; i < count; ++i) {
    char16_t u;
    std::memcpy(&u, units + 2 * i, sizeof u);
    if (u >= 0x100) break;
    out[i] = static_cast<char>(u);
  }
  return i;
}

}  // namespace tav::text
