#include "tools/exec/console_line.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/utf.h"

namespace tav::console {

namespace {

struct Reader {
  std::string_view s;
  std::size_t pos = 0;
  std::string error;

  void skipBlanks() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\r' || s[pos] == '\n')) ++pos;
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
    if (error.empty()) error = why;
    return false;
  }
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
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
        out += platform::utf8ToUtf16(raw);
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        raw.push_back(c);
        continue;
      }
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
            int h = hex(s[pos + i]);
            if (h < 0) return fail("bad \\u escape");
            v = v * 16 + static_cast<unsigned>(h);
          }
          pos += 4;
          unit = static_cast<char16_t>(v);
          break;
        }
        default: return fail("bad escape");
      }
      out += platform::utf8ToUtf16(raw);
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
    if (r.string(key) && key == u"wait" && r.eat(':')) {
      r.skipBlanks();
      std::size_t start = r.pos;
      long long ms = 0;
      while (r.pos < utf8.size() && utf8[r.pos] >= '0' && utf8[r.pos] <= '9' && ms < 100000000)
        ms = ms * 10 + (utf8[r.pos++] - '0');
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

namespace {
// Index of the first unit at or after i that JSON output must escape or
// look at twice (controls, quote, backslash, surrogates, U+2028/9).
std::size_t nextSpecial(std::u16string_view text, std::size_t i) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi16('"');
  const __m128i backslash = _mm_set1_epi16('\\');
  const __m128i lowMask = _mm_set1_epi16(static_cast<short>(0xFFE0));
  const __m128i surrogateMask = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i sepMask = _mm_set1_epi16(static_cast<short>(0xFFFE));
  const __m128i sep = _mm_set1_epi16(0x2028);
  const __m128i zero = _mm_setzero_si128();
  while (i + 8 <= text.size()) {
    __m128i v;
    std::memcpy(&v, text.data() + i, 16);
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(v, lowMask), zero));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(v, surrogateMask), surrogate));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi16(_mm_and_si128(v, sepMask), sep));
    int mask = _mm_movemask_epi8(hit);
    if (mask) return i + (static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(mask))) >> 1);
    i += 8;
  }
#endif
  while (i < text.size()) {
    char16_t c = text[i];
    if (c < 0x20 || c == u'"' || c == u'\\' || (c >= 0xD800 && c < 0xE000) || c == 0x2028 ||
        c == 0x2029)
      return i;
    ++i;
  }
  return i;
}
}  // namespace

void jsonQuoteAppend(std::string& out, std::u16string_view text) {
  out += '"';
  jsonEscapeAppend(out, text);
  out += '"';
}

void jsonEscapeAppend(std::string& out, std::u16string_view text) {
  std::size_t run = 0;  // start of the characters that pass as they are
  for (std::size_t i = nextSpecial(text, 0); i < text.size(); i = nextSpecial(text, i + 1)) {
    char16_t c = text[i];
    if (c >= 0x20 && c != u'"' && c != u'\\' && (c < 0xD800 || c >= 0xE000) && c != 0x2028 &&
        c != 0x2029)
      continue;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      ++i;  // a surrogate pair passes
      continue;
    }
    platform::utf16ToUtf8Append(out, text.substr(run, i - run));
    run = i + 1;
    if (c == u'"') {
      out += "\\\"";
    } else if (c == u'\\') {
      out += "\\\\";
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  platform::utf16ToUtf8Append(out, text.substr(run));
}

std::string jsonQuote(std::u16string_view text) {
  std::string out;
  jsonQuoteAppend(out, text);
  return out;
}

std::string jsonQuote(std::string_view utf8) { return jsonQuote(platform::utf8ToUtf16(utf8)); }

}  // namespace tav::console
