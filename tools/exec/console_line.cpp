/*
 * Turns one console input line into a call or a wait, and escapes text for JSON output.
 * parseConsoleLine moves a Reader along the line; in the array form the first error the Reader
 * keeps becomes the line's error. On the output side jsonQuoteAppend puts quotes around
 * jsonEscapeAppend, which grows the string block by block and has jsonEscapeInto write through a
 * pointer. jsonEscapeUtf8Into escapes straight from UTF-8. Both pointer writers rely on the caller
 * for room.
 */
#include "tools/exec/console_line.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"
#include "text/quote_simd.h"
#include "text/scan.h"
#include "text/utf.h"

namespace tav::console {

namespace {

// A cursor over the line. Blanks are skipped ahead of each token, so they may stand between
// tokens, while those inside a string stay part of its text.
struct Reader {
  std::string_view s;
  std::size_t pos = 0;
  std::string error;

  void skipBlanks() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n'))
      ++pos;
  }
  bool eat(char c) {
    skipBlanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool fail(const char* why) {
    // The first reason is kept, as later failures may only follow from it. The false result lets a
    // caller report and return in one statement.
    if (error.empty()) error = why;
    return false;
  }
  // A JSON string into UTF-16; \u escapes may carry lone surrogates.
  bool string(std::u16string& out) {
    skipBlanks();
    if (pos >= s.size() || s[pos] != '"') return fail("expected a string");
    ++pos;
    std::string raw;
    while (pos < s.size()) {
      char c = s[pos++];
      if (c == '"') {
        out += text::utf8ToUtf16(raw);
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        raw.push_back(c);
        continue;
      }
      // A backslash as the last byte has no escape to read, so the string counts as unterminated.
      if (pos >= s.size()) break;
      char e = s[pos++];
      char16_t unit = 0;
      switch (e) {
        case '"': unit = u'"'; break;
        case '\\': unit = u'\\'; break;
        case '/': unit = u'/'; break;
        case 'b': unit = 0x08; break;
        case 'f': unit = 0x0C; break;
        case 'n': unit = 0x0A; break;
        case 'r': unit = 0x0D; break;
        case 't': unit = 0x09; break;
        case 'u': {
          if (pos + 4 > s.size()) return fail("short \\u escape");
          unsigned v = 0;
          for (int i = 0; i < 4; ++i) {
            int h = ascii::hexValue(s[pos + i]);
            if (h < 0) return fail("bad \\u escape");
            v = v * 16 + static_cast<unsigned>(h);
          }
          pos += 4;
          unit = static_cast<char16_t>(v);
          break;
        }
        default: return fail("bad escape");
      }
      out += text::utf8ToUtf16(raw);
      raw.clear();
      out.push_back(unit);
    }
    return fail("unterminated string");
  }
};

}  // namespace

ConsoleLine parseConsoleLine(std::string_view utf8) {
  ConsoleLine line;
  Reader r{utf8, 0, {}};
  r.skipBlanks();
  if (r.eat('[')) {
    // An empty array passes here and is turned down by the count of four below.
    if (!r.eat(']')) {
      do {
        std::u16string item;
        if (!r.string(item)) break;
        line.call.push_back(std::move(item));
      } while (r.eat(','));
      if (r.error.empty() && !r.eat(']')) r.fail("expected ',' or ']'");
    }
    r.skipBlanks();
    if (r.error.empty() && r.pos != utf8.size()) r.fail("trailing characters");
    if (r.error.empty() && line.call.size() != 4) r.fail("a call is an array of four strings");
    if (!r.error.empty()) {
      line.error = r.error;
      return line;
    }
    line.kind = ConsoleLine::CALL;
    return line;
  }
  if (r.eat('{')) {
    std::u16string key;
    // The key is compared after decoding, so one spelled with escapes matches too. The Reader's
    // own error is not used here: every failure in this form gives the one message below.
    if (r.string(key) && key == u"wait" && r.eat(':')) {
      r.skipBlanks();
      std::size_t start = r.pos;
      long long ms = 0;
      // The bound keeps ms from overflowing: from 99999999 one more digit is taken, giving at most
      // 999999999. A digit after that stays unread, so the closing brace is not found and the line
      // is invalid.
      while (r.pos < utf8.size() && utf8[r.pos] >= '0' && utf8[r.pos] <= '9' && ms < 100000000)
        ms = ms * 10 + (utf8[r.pos++] - '0');
      // At least one digit is needed; a minus sign or an empty value leaves the cursor at start.
      if (r.pos > start && r.eat('}')) {
        r.skipBlanks();
        if (r.pos == utf8.size()) {
          line.kind = ConsoleLine::WAIT;
          line.waitMs = ms;
          return line;
        }
      }
    }
    line.error = "expected {\"wait\":MS}";
    return line;
  }
  line.error = utf8.empty() ? "empty line" : "expected a JSON array or {\"wait\":MS}";
  return line;
}

using ascii::putUnicodeEscape;

char* jsonEscapeInto(char* out, std::u16string_view text) {
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  char* o = out;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi16('"');
  const __m128i backslash = _mm_set1_epi16('\\');
  const __m128i asciiMask = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  const __m128i space = _mm_set1_epi16(0x20);
#endif
  while (p < end) {
#if defined(__SSE2__)
    // Eight units at a time while they are printable ASCII other than the
    // quote and the backslash; all eight are narrowed and stored, and the
    // ones before the first other unit kept.
    if (end - p >= 8) {
      __m128i v;
      std::memcpy(&v, p, 16);
      __m128i other = _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash));
      // Not ASCII, or (signed compare, ASCII only) below the space.
      other = _mm_or_si128(other, _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, asciiMask), zero),
                                                _mm_set1_epi16(-1)));
      other = _mm_or_si128(other, _mm_cmplt_epi16(v, space));
      int mask = _mm_movemask_epi8(other);
      // Units that are not ASCII come out garbled, but they lie past the point the cursor moves
      // to. The eight bytes fit, since eight or more units are left with six bytes of room each.
      __m128i packed = _mm_packus_epi16(v, v);
      std::memcpy(o, &packed, 8);
      if (!mask) {
        p += 8;
        o += 8;
        continue;
      }
      // The mask has two bits a unit, hence the shift: a first set bit at 6 means unit 3, so three
      // units are kept. With n at 0 nothing moves, and the single step below gets past the marked
      // unit.
      unsigned n = static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask))) >> 1;
      p += n;
      o += n;
    }
#endif
    unsigned c = *p++;
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        o[0] = '\\';
        o[1] = static_cast<char>(c);
        o += 2;
      } else if (c < 0x20) {
        o = putUnicodeEscape(o, c);
      } else {
        *o++ = static_cast<char>(c);
      }
    } else if (c < 0x800) {
      o[0] = static_cast<char>(0xC0 | (c >> 6));
      o[1] = static_cast<char>(0x80 | (c & 0x3F));
      o += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      if (c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
        unsigned cp = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00u);
        o[0] = static_cast<char>(0xF0 | (cp >> 18));
        o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        o[3] = static_cast<char>(0x80 | (cp & 0x3F));
        o += 4;
      } else {
        o = putUnicodeEscape(o, c);  // a lone surrogate
      }
    } else if (c == 0x2028 || c == 0x2029) {
      o = putUnicodeEscape(o, c);
    } else {
      o[0] = static_cast<char>(0xE0 | (c >> 12));
      o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      o[2] = static_cast<char>(0x80 | (c & 0x3F));
      o += 3;
    }
  }
  return o;
}

char* jsonEscapeUtf8Into(char* out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  char* o = out;
  // The vector blocks (text/quote_simd.h) take over wherever they can; the
  // room asked of the caller covers what they store ahead (no byte gives
  // more than six, so it never runs short where the blocks work).
  const char* const oend = out + JSON_ESCAPE_ROOM * text.size();
  const text::QuoteBlocks blocks = text::jsonEscapeBlocks();
  // Without blocks this is `end`, which p does not reach inside the loop, so the null function is
  // not called.
  const unsigned char* blocksFrom = blocks ? p : end;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control = _mm_set1_epi8(0x1F);
  // The lead bytes of U+2028/U+2029 and of the surrogates, which JSON
  // gets as escapes.
  const __m128i leadE2 = _mm_set1_epi8(static_cast<char>(0xE2));
  const __m128i leadED = _mm_set1_epi8(static_cast<char>(0xED));
#endif
  while (p < end) {
    if (p >= blocksFrom && oend - o >= text::QUOTE_BLOCKS_ROOM) {
      p = blocks(p, end, o, oend, '"', blocksFrom);
      continue;
    }
#if defined(__SSE2__)
    // Sixteen bytes at a time while none needs a look of its own; all
    // are stored, the plain ones kept.
    if (end - p >= 16) {
      __m128i v;
      std::memcpy(&v, p, 16);
      __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
      // The larger of a byte and 0x1F is 0x1F just for control characters. The compare is
      // unsigned, so bytes from 0x80 on are not marked and multi-byte text can be copied in runs.
      other = _mm_or_si128(other, _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));
      other = _mm_or_si128(other,
                           _mm_or_si128(_mm_cmpeq_epi8(v, leadE2), _mm_cmpeq_epi8(v, leadED)));
      int mask = _mm_movemask_epi8(other);
      if (scan::copyPlainBytes(p, o, v, mask)) continue;
    }
#endif
    unsigned c = *p++;
    if (c == '"' || c == '\\') {
      o[0] = '\\';
      o[1] = static_cast<char>(c);
      o += 2;
    } else if (c < 0x20) {
      o = putUnicodeEscape(o, c);
    } else if ((c == 0xE2 || c == 0xED) && end - p >= 2) {
      // The lead byte alone does not settle it, so the code point is built from all three. E2 80
      // A8 gives 0x2028 and becomes an escape; E2 82 AC gives 0x20AC and is copied as it is.
      // Masking the lowest bit lets one compare cover U+2028 and U+2029.
      unsigned cp = ((c & 0x0F) << 12) | ((p[0] & 0x3Fu) << 6) | (p[1] & 0x3Fu);
      if ((cp & 0xFFFE) == 0x2028 || (cp >= 0xD800 && cp < 0xE000)) {
        o = putUnicodeEscape(o, cp);
      } else {
        o[0] = static_cast<char>(c);
        o[1] = static_cast<char>(p[0]);
        o[2] = static_cast<char>(p[1]);
        o += 3;
      }
      p += 2;
    } else {
      *o++ = static_cast<char>(c);
    }
  }
  return o;
}

void jsonQuoteAppend(std::string& out, std::u16string_view text) {
  out += '"';
  jsonEscapeAppend(out, text);
  out += '"';
}

void jsonEscapeAppend(std::string& out, std::u16string_view text) {
  // In blocks, so the zero-fill of each resize stays small and in cache.
  constexpr std::size_t BLOCK = 4096;
  while (!text.empty()) {
    std::size_t n = text.size() < BLOCK ? text.size() : BLOCK;
    if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;  // keep a pair whole
    std::size_t used = out.size();
    out.resize(used + JSON_ESCAPE_ROOM * n);
    char* o = jsonEscapeInto(out.data() + used, text.substr(0, n));
    out.resize(static_cast<std::size_t>(o - out.data()));
    text.remove_prefix(n);
  }
}

std::string jsonQuote(std::u16string_view text) {
  std::string out;
  jsonQuoteAppend(out, text);
  return out;
}

std::string jsonQuote(std::string_view utf8) { return jsonQuote(text::utf8ToUtf16(utf8)); }

}  // namespace tav::console
