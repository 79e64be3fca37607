/*
 * Converts text between UTF-8 and UTF-16 and checks UTF-8 strictly. Decoding never fails: a byte
 * that starts no acceptable sequence becomes U+FFFD and decoding resumes at the next byte. Lone
 * surrogates survive in both directions as three-byte sequences, whereas the validity check
 * rejects them, so text it refuses may still convert without a replacement. Both converters share
 * one pattern, a vector loop for ASCII runs with a scalar path for everything else.
 */
#include "platform/utf.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav::platform {

std::u16string utf8ToUtf16(std::string_view s) {
  // At most one unit per byte: size for that, write through a pointer,
  // then trim.
  std::u16string out(s.size(), u'\0');
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
#if defined(__SSE2__)
    // Sixteen ASCII bytes at a time: widen them in one go.
    while (end - p >= 16) {
      __m128i v;
      std::memcpy(&v, p, 16);
      if (_mm_movemask_epi8(v)) break;
      __m128i lo = _mm_unpacklo_epi8(v, _mm_setzero_si128());
      __m128i hi = _mm_unpackhi_epi8(v, _mm_setzero_si128());
      std::memcpy(o, &lo, 16);
      std::memcpy(o + 8, &hi, 16);
      p += 16;
      o += 16;
    }
    // The vector loop may have consumed the input exactly, and the read below would then pass the
    // end.
    if (p >= end) break;
#endif
    unsigned c = *p;
    if (c < 0x80) {
      *o++ = static_cast<char16_t>(c);
      ++p;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    // A sequence needs extra + 1 bytes. With E2 82 at the end, extra is 2 and 2 bytes remain, so
    // each byte yields its own U+FFFD.
    if (extra < 0 || c > 0xF4 || end - p <= extra) {
      *o++ = 0xFFFD;
      ++p;
      continue;
    }
    // The mask keeps the lead byte's payload bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    unsigned cp = c & (0x3F >> extra);
    bool ok = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    static constexpr unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
    // The minimum rejects overlong forms, such as C0 80 for zero.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF) {
      *o++ = 0xFFFD;
      ++p;
      continue;
    }
    p += extra + 1;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, giving D83D and DE00.
      cp -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = static_cast<char16_t>(cp);  // lone surrogates pass (WTF-8)
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  utf16ToUtf8Append(out, s);
  return out;
}

// Keeps what `out` already holds. `s` must not view `out`'s own storage, which the resize can
// move.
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
      // Any unit above 0x7F must leave this loop, because the saturating pack would turn 0x20AC
      // into 0xFF.
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                            _mm_setzero_si128())) != 0xFFFF)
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
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired surrogate takes the
      // three-byte branch instead.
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
    static constexpr unsigned kMin[] = {0, 0x80, 0x800, 0x10000};
    // Unlike utf8ToUtf16, this refuses encoded surrogates: ED A0 80 decodes to 0xD800 and fails.
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace tav::platform
