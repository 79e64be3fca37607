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

#if defined(__SSE2__)
// The lanes of `v` holding a character that needsQuoting() names, as a
// byte mask (two bits per character).
struct QuotableTest {
  __m128i quote, backslash, low, sepMask, sep, zero;
  explicit QuotableTest(char16_t q)
      : quote(_mm_set1_epi16(static_cast<short>(q))),
        backslash(_mm_set1_epi16(static_cast<short>(u'\\'))),
        low(_mm_set1_epi16(static_cast<short>(0xFFE0))),
        sepMask(_mm_set1_epi16(static_cast<short>(0xFFFE))),
        sep(_mm_set1_epi16(0x2028)),
        zero(_mm_setzero_si128()) {}
  int mask(__m128i v) const {
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(v, low), zero));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(v, sepMask), sep));
    return _mm_movemask_epi8(hit);
  }
};
#endif

#if defined(__SSE2__)
// For byte texts: stores the sixteen bytes `v` (read at p) at o, then
// moves both cursors past the bytes ahead of the first one `mask` marks.
// True when none is marked, so all sixteen were plain. The caller
// guarantees room for sixteen bytes, and for what it writes next: after a
// marked byte `o` may have moved by fifteen, and the marked byte's own
// output follows there.
inline bool copyPlainBytes(const unsigned char*& p, char*& o, __m128i v, int mask) {
  std::memcpy(o, &v, 16);
  unsigned n = mask ? static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask))) : 16u;
  p += n;
  o += n;
  return !mask;
}
#endif

inline const char16_t* findQuotable(const char16_t* p, const char16_t* end, char16_t quote) {
#if defined(__SSE2__)
  const QuotableTest test(quote);
  while (end - p >= 8) {
    __m128i v;
    std::memcpy(&v, p, sizeof v);
    int mask = test.mask(v);
    if (mask) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
    p += 8;
  }
#endif
  while (p < end && !needsQuoting(*p, quote)) ++p;
  return p;
}

// Copies [p, end) to `to` up to the first character that needs quoting and
// gives that character's position (end when there is none): the check and
// the copy in one pass. Characters after the stop position may be written
// too, but never beyond to + (end - p).
inline const char16_t* copyUntilQuotable(const char16_t* p, const char16_t* end, char16_t* to,
                                         char16_t quote) {
#if defined(__SSE2__)
  if (end - p >= 8) {
    const QuotableTest test(quote);
    const char16_t* const start = p;
    for (;;) {
      __m128i v;
      std::memcpy(&v, p, sizeof v);
      std::memcpy(to + (p - start), &v, sizeof v);
      if (int mask = test.mask(v)) return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
      p += 8;
      if (p == end) return end;
      // The last block overlaps the one before rather than reading past
      // the end; the overlap is checked and written twice.
      if (end - p < 8) p = end - 8;
    }
  }
#endif
  for (; p < end; ++p) {
    if (needsQuoting(*p, quote)) return p;
    *to++ = *p;
  }
  return end;
}

}  // namespace tav::scan
