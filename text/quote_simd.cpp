// The SSE2 blocks and the choice of level. SSE2 is part of x86-64; the
// AVX2 blocks live in a file of their own built for AVX2, called only
// where the CPU has it.
#include "text/quote_simd.h"

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/ascii.h"
#include "text/quote_blocks.h"

namespace tav::text {

namespace {

// Packs each escape into one word that the blocks store whole. A newline in the quoting table is
// 5C 6E with length 2, giving 0x0200000000006E5C; in the JSON table it takes a six-byte escape,
// which still leaves the top byte free for the length.
constexpr QuoteEscapes escapesOf(bool json) {
  QuoteEscapes table{};
  for (unsigned c = 0; c < 128; ++c) {
    // A backslash and the byte itself is the default for every entry. It serves the backslash and
    // whichever ASCII quote the caller picks, so the table need not know the quote.
    char bytes[8] = {'\\', static_cast<char>(c)};
    unsigned length = 2;
    if (!json && (c == '\n' || c == '\r')) {
      bytes[1] = c == '\n' ? 'n' : 'r';
    } else if (c < 0x20) {
      length = static_cast<unsigned>(ascii::putUnicodeEscape(bytes, c) - bytes);
    }
    std::uint64_t w = std::uint64_t{length} << 56;
    for (unsigned i = 0; i < length; ++i)
      w |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    table.word[c] = w;
  }
  return table;
}

}  // namespace

// Filled at compile time, so a quote made during another file's static initialisation already
// finds the table complete.
constinit const QuoteEscapes QUOTE_ESCAPES = escapesOf(false);
constinit const QuoteEscapes JSON_ESCAPES = escapesOf(true);

#if defined(TAVRINE_QUOTE_AVX2)
const unsigned char* quoteBlocksAvx2(const unsigned char* p, const unsigned char* end, char*& o,
                                     const char* oend, char quote, const unsigned char*& resume);
const unsigned char* jsonBlocksAvx2(const unsigned char* p, const unsigned char* end, char*& o,
                                    const char* oend, char quote, const unsigned char*& resume);
#endif

namespace {

#if defined(__SSE2__)
// The operations quoteBlocksWith asks for. gt compares signed bytes, so 0x80 to 0xFF sort below
// zero, while minU, maxU and subsU are unsigned; andNot inverts its first operand.
struct Sse2 {
  using V = __m128i;
  static constexpr std::ptrdiff_t WIDTH = 16;
  static V load(const void* p) { return _mm_loadu_si128(static_cast<const V*>(p)); }
  static void store(void* p, V v) { _mm_storeu_si128(static_cast<V*>(p), v); }
  static V set1(char c) { return _mm_set1_epi8(c); }
  static V zero() { return _mm_setzero_si128(); }
  static V eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V gt(V a, V b) { return _mm_cmpgt_epi8(a, b); }
  static V minU(V a, V b) { return _mm_min_epu8(a, b); }
  static V maxU(V a, V b) { return _mm_max_epu8(a, b); }
  static V subsU(V a, V b) { return _mm_subs_epu8(a, b); }
  static V andV(V a, V b) { return _mm_and_si128(a, b); }
  static V andNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V orV(V a, V b) { return _mm_or_si128(a, b); }
  static V xorV(V a, V b) { return _mm_xor_si128(a, b); }
  static std::uint32_t mask(V v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
  // `v` moved N bytes up, the last N bytes of `before` in front.
  template <int N>
  static V prev(V v, V before) {
    // With N = 1, byte 0 comes from byte 15 of `before` and byte k from byte k - 1 of `v`.
    return _mm_or_si128(_mm_slli_si128(v, N), _mm_srli_si128(before, 16 - N));
  }
  // Looks at bit 7 alone, because brokenBytes leaves lower bits set in good text: 'a' (0x61) less
  // 0x40 gives 0x21. Testing whole bytes for zero would turn well-formed blocks away.
  static bool none(V v) { return _mm_movemask_epi8(v) == 0; }
  static V brokenBytes(V v, V before) { return tav::text::brokenBytes<Sse2>(v, before); }
};

const unsigned char* quoteBlocksSse2(const unsigned char* p, const unsigned char* end, char*& o,
                                     const char* oend, char quote, const unsigned char*& resume) {
  return quoteBlocksWith<Sse2>(p, end, o, oend, quote, resume);
}
const unsigned char* jsonBlocksSse2(const unsigned char* p, const unsigned char* end, char*& o,
                                    const char* oend, char quote, const unsigned char*& resume) {
  return quoteBlocksWith<Sse2, BlockRule::JSON>(p, end, o, oend, quote, resume);
}
#endif

// Null means this build has no blocks for the level; whether the CPU can run them is not asked
// here.
QuoteBlocks blocksOf(QuoteLevel level, bool json = false) {
  switch (level) {
    case QuoteLevel::SCALAR: return nullptr;
    case QuoteLevel::SSE2:
#if defined(__SSE2__)
      return json ? jsonBlocksSse2 : quoteBlocksSse2;
#else
      return nullptr;
#endif
    case QuoteLevel::AVX2:
#if defined(TAVRINE_QUOTE_AVX2)
      return json ? jsonBlocksAvx2 : quoteBlocksAvx2;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

QuoteLevel widestLevel() {
#if defined(TAVRINE_QUOTE_AVX2)
  if (__builtin_cpu_supports("avx2")) return QuoteLevel::AVX2;
#endif
#if defined(__SSE2__)
  return QuoteLevel::SSE2;
#else
  return QuoteLevel::SCALAR;
#endif
}

// Chosen once, on first use (not at static initialisation, which may come
// after another file's first quote).
QuoteLevel chosenLevel() {
  static const QuoteLevel level = widestLevel();
  return level;
}

// A level forced by a test, one past the last level for none.
constexpr int NOT_FORCED = static_cast<int>(QuoteLevel::AVX2) + 1;
// Relaxed order is enough throughout, since no other data is published through this value.
std::atomic<int> g_forced{NOT_FORCED};

}  // namespace

const char* quoteLevelName(QuoteLevel level) {
  switch (level) {
    case QuoteLevel::SCALAR: return "scalar";
    case QuoteLevel::SSE2: return "sse2";
    case QuoteLevel::AVX2: return "avx2";
  }
  return "?";
}

QuoteLevel quoteLevel() {
  // Loaded once, so a reset between the test and the cast cannot turn NOT_FORCED into a level.
  int forced = g_forced.load(std::memory_order_relaxed);
  return forced == NOT_FORCED ? chosenLevel() : static_cast<QuoteLevel>(forced);
}

QuoteBlocks quoteBlocks() { return blocksOf(quoteLevel()); }
QuoteBlocks jsonEscapeBlocks() { return blocksOf(quoteLevel(), true); }

bool quoteLevelAvailable(QuoteLevel level) {
  // Needs both the blocks in this build and a CPU that reaches the level, which relies on the
  // enumerators rising in width. With AVX2 built in but an SSE2 CPU, blocksOf is not null, yet 2
  // <= 1 fails.
  return level == QuoteLevel::SCALAR ||
         (blocksOf(level) && static_cast<int>(level) <= static_cast<int>(widestLevel()));
}

bool forceQuoteLevel(QuoteLevel level) {
  if (!quoteLevelAvailable(level)) return false;
  // Seen by later calls of quoteBlocks() and jsonEscapeBlocks(); a pointer fetched earlier keeps
  // its old level.
  g_forced.store(static_cast<int>(level), std::memory_order_relaxed);
  return true;
}

void resetQuoteLevel() { g_forced.store(NOT_FORCED, std::memory_order_relaxed); }

}  // namespace tav::text
