#include "text/utf.h"

#include <algorithm>
#include <cstring>

#include "text/ascii.h"
#include "text/quote_simd.h"
#include "text/scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav::text {

namespace {

using Byte = unsigned char;

// One decoded sequence: its code point and how many bytes it took.
struct Decoded {
  unsigned cp;
  unsigned length;
};

// Decodes the sequence that starts with the non-ASCII byte at p. A
// malformed sequence gives U+FFFD and a length of one byte only, so each
// byte of a broken sequence becomes a replacement of its own. Encoded
// surrogates pass as code points (WTF-8). Taking and giving values rather
// than moving a pointer by reference keeps the callers' loop pointers in
// registers.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline Decoded
decodeSequence(const Byte* p, const Byte* end) {
  unsigned c = p[0];
  std::ptrdiff_t left = end - p;
  // The two widths non-Latin text is made of come first.
  if (c >= 0xC2 && c < 0xE0) {
    if (left >= 2 && (p[1] & 0xC0) == 0x80) return {((c & 0x1F) << 6) | (p[1] & 0x3Fu), 2};
  } else if (c >= 0xE0 && c < 0xF0) {
    if (left >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
      unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      if (cp >= 0x800) return {cp, 3};
    }
  } else if (c >= 0xF0 && c <= 0xF4) {
    if (left >= 4 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80) {
      unsigned cp = ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                    (p[3] & 0x3Fu);
      if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
    }
  }
  return {0xFFFD, 1};
}

inline char16_t* putCodePoint(char16_t* o, unsigned cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    o[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
    o[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    return o + 2;
  }
  *o = static_cast<char16_t>(cp);
  return o + 1;
}

#if defined(__SSE2__)
// Sixteen bytes widened to sixteen units; stored whatever they hold; the
// caller keeps only the units it accepts.
inline void widen16(char16_t* o, __m128i v) {
  __m128i lo = _mm_unpacklo_epi8(v, _mm_setzero_si128());
  __m128i hi = _mm_unpackhi_epi8(v, _mm_setzero_si128());
  std::memcpy(o, &lo, 16);
  std::memcpy(o + 8, &hi, 16);
}

// Writes the sixteen bytes `v` (read at p) widened, then moves both
// cursors past the bytes ahead of the first one `mask` marks. Gives true
// when none is marked, so all sixteen were plain. The caller guarantees
// room for sixteen units.
inline bool stepPlain(const Byte*& p, char16_t*& o, __m128i v, int mask) {
  widen16(o, v);
  unsigned n = mask ? static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask))) : 16u;
  p += n;
  o += n;
  return !mask;
}
#endif

}  // namespace

std::size_t utf8ToUtf16Into(std::string_view s, char16_t* out) {
  char16_t* o = out;
  const auto* p = reinterpret_cast<const Byte*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time; the ASCII ones ahead of the first other
    // byte are kept.
    if (end - p >= 16) {
      __m128i v;
      std::memcpy(&v, p, 16);
      // No byte gives more than one unit, so the room left in `out` is
      // at least the bytes left: all sixteen fit.
      if (stepPlain(p, o, v, _mm_movemask_epi8(v))) continue;
    }
#endif
    if (*p < 0x80) {
      *o++ = *p++;
      continue;
    }
    Decoded d = decodeSequence(p, end);
    p += d.length;
    o = putCodePoint(o, d.cp);
  }
  return static_cast<std::size_t>(o - out);
}

std::u16string utf8ToUtf16(std::string_view s) {
  // At most one unit per byte: size for that, write through a pointer,
  // then trim.
  std::u16string out(s.size(), u'\0');
  out.resize(utf8ToUtf16Into(s, out.data()));
  return out;
}

namespace {

// The escape appendQuoted writes for a character scan::needsQuoting picks
// out, in UTF-8 (the unit tests hold the two to the same output).
inline char* putEscape8(char* o, unsigned c) {
  o[0] = '\\';
  if (c == '\r' || c == '\n') {
    o[1] = c == '\r' ? 'r' : 'n';
    return o + 2;
  }
  if (c >= 0x20 && c < 0x80) {
    o[1] = static_cast<char>(c);
    return o + 2;
  }
  return ascii::putUnicodeEscape(o, c);
}

inline char* putUtf8(char* o, unsigned cp) {
  if (cp < 0x80) {
    *o = static_cast<char>(cp);
    return o + 1;
  }
  if (cp < 0x800) {
    o[0] = static_cast<char>(0xC0 | (cp >> 6));
    o[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return o + 2;
  }
  if (cp < 0x10000) {
    o[0] = static_cast<char>(0xE0 | (cp >> 12));
    o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return o + 3;
  }
  o[0] = static_cast<char>(0xF0 | (cp >> 18));
  o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  o[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return o + 4;
}

}  // namespace

void utf8AppendQuoted(std::string& out, std::string_view text, char quote) {
  // The text is written in blocks: each grows `out` by its bytes plus the
  // most one turn of the step loop writes, which is enough unless escapes
  // outgrow what was reserved; then the step loop stops early and the next
  // round grows `out` again. Growing block by block keeps the zero-fill of
  // resize in cache, just ahead of the writes.
  //
  // One turn stores sixteen bytes for a vector step; when a character
  // that needs a look of its own ends the run, up to fifteen of them are
  // kept and that character follows at once, as an escape of up to six
  // bytes. The room asked for before each turn covers both: a store past
  // out.size() would land in the capacity unseen, and the next resize
  // would zero it.
  constexpr std::ptrdiff_t STEP = 16;
  constexpr std::ptrdiff_t LONGEST_ESCAPE = 6;
  // The vector blocks (text/quote_simd.h) ask for more: they take over
  // wherever they can and leave the rest to the turns below.
  constexpr std::ptrdiff_t TURN = std::max(STEP + LONGEST_ESCAPE, text::QUOTE_BLOCKS_ROOM);
  constexpr std::size_t BLOCK = 8192;
  const auto* p = reinterpret_cast<const Byte*>(text.data());
  const auto* end = p + text.size();
  std::size_t used = out.size();
  const text::QuoteBlocks blocks = text::quoteBlocks();
  const Byte* blocksFrom = blocks ? p : end;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x20);  // signed: bytes from 0x80 on count too
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i quoteByte = _mm_set1_epi8(quote);
#endif
  while (p < end) {
    std::size_t left = static_cast<std::size_t>(end - p);
    std::size_t block = left < BLOCK ? left : BLOCK;
    out.resize(used + block + TURN);
    char* o = out.data() + used;
    char* const oend = out.data() + out.size();
    while (p < end && oend - o >= TURN) {
      if (p >= blocksFrom) {
        p = blocks(p, end, o, oend, quote, blocksFrom);
        continue;
      }
#if defined(__SSE2__)
      if (end - p >= 16) {
        __m128i v;
        std::memcpy(&v, p, 16);
        __m128i hit = _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, backslash));
        int mask = _mm_movemask_epi8(_mm_or_si128(hit, _mm_cmpeq_epi8(v, quoteByte)));
        if (scan::copyPlainBytes(p, o, v, mask)) continue;
      }
#endif
      unsigned c = *p;
      if (c < 0x80) {
        ++p;
        if (scan::needsQuoting(static_cast<char16_t>(c), static_cast<char16_t>(quote)))
          o = putEscape8(o, c);
        else
          *o++ = static_cast<char>(c);
        continue;
      }
      Decoded d = decodeSequence(p, end);
      p += d.length;
      unsigned cp = d.cp;
      // An encoded high surrogate and the encoded low one after it are
      // one character, as they are once the text is UTF-16.
      if (cp >= 0xD800 && cp < 0xDC00 && end - p >= 3) {
        Decoded low = decodeSequence(p, end);
        if (low.length == 3 && low.cp >= 0xDC00 && low.cp < 0xE000) {
          p += 3;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low.cp - 0xDC00);
        }
      }
      o = (cp & 0xFFFFFE) == 0x2028 ? putEscape8(o, cp) : putUtf8(o, cp);
    }
    used = static_cast<std::size_t>(o - out.data());
  }
  out.resize(used);
}

std::size_t utf8PieceTail(std::string_view piece) {
  const auto* b = reinterpret_cast<const Byte*>(piece.data());
  std::size_t n = piece.size();
  std::size_t tail = 0;
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    unsigned c = b[n - back];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (length > back) tail = back;
    break;
  }
  // The pairing looks past a cut sequence too: "ED A0 80" then "ED B0"
  // with "80" in the next piece is still a pair.
  std::size_t m = n - tail;
  if (m >= 3 && b[m - 3] == 0xED && (b[m - 2] & 0xF0) == 0xA0 && (b[m - 1] & 0xC0) == 0x80)
    tail += 3;
  return tail;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  utf16ToUtf8Append(out, s);
  return out;
}

void utf16ToUtf8Append(std::string& out, std::u16string_view s) {
  // Size for the worst case (three bytes a unit), write through a
  // pointer, then trim: large texts convert without per-byte appends.
  std::size_t start = out.size();
  out.resize(start + 3 * s.size());
  char* o = out.data() + start;
  const char16_t* p = s.data();
  const char16_t* end = p + s.size();
  while (p < end) {
#if defined(__SSE2__)
    // Eight ASCII units at a time: narrow them in one go.
    while (end - p >= 8) {
      __m128i v;
      std::memcpy(&v, p, 16);
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(
              _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128())) !=
          0xFFFF)
        break;
      __m128i packed = _mm_packus_epi16(v, v);
      std::memcpy(o, &packed, 8);
      p += 8;
      o += 8;
    }
    if (p >= end) break;
#endif
    unsigned c = *p++;
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
      unsigned cp = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00u);
      *o++ = static_cast<char>(0xF0 | (cp >> 18));
      *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

bool isValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || c > 0xF4 || end - p <= extra) return false;
    unsigned cp = c & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr unsigned MIN_CODE_POINT[] = {0, 0x80, 0x800, 0x10000};
    if (cp < MIN_CODE_POINT[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace tav::text
