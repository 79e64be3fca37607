// Fast scans over UTF-16 text for the characters that end a plain run.
// SSE2 is part of x86-64, so both builds take the vector path; other
// targets fall back to the plain loops.
#pragma once
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav::scan {

// First position in [p, end) holding `a` or `b`, else end.
inline const char16_t* findEither(const char16_t* p, const char16_t* end, char16_t a, char16_t b) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi16(static_cast<short>(a));
  const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
  while (end - p >= 8) {
    __m128i v;
    std::memcpy(&v, p, sizeof v);
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)));
    if (mask) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
    p += 8;
  }
#endif
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

// First character in [p, end) that a quoted script literal must escape:
// below U+0020, the backslash, the quote, U+2028 or U+2029.
inline bool needsQuoting(char16_t c, char16_t quote) {
  return c < 0x20 || c == u'\\' || c == quote || (c & 0xFFFE) == 0x2028;
}

inline const char16_t* findQuotable(const char16_t* p, const char16_t* end, char16_t quote) {
#if defined(__SSE2__)
  const __m128i vq = _mm_set1_epi16(static_cast<short>(quote));
  const __m128i vs = _mm_set1_epi16(static_cast<short>(u'\\'));
  const __m128i low = _mm_set1_epi16(static_cast<short>(0xFFE0));
  const __m128i sepMask = _mm_set1_epi16(static_cast<short>(0xFFFE));
  const __m128i sep = _mm_set1_epi16(0x2028);
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 8) {
    __m128i v;
    std::memcpy(&v, p, sizeof v);
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, vq), _mm_cmpeq_epi16(v, vs));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(v, low), zero));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(v, sepMask), sep));
    int mask = _mm_movemask_epi8(hit);
    if (mask) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
    p += 8;
  }
#endif
  while (p < end && !needsQuoting(*p, quote)) ++p;
  return p;
}

}  // namespace tav::scan
