// The vector side of utf8AppendQuoted (and of the console's JSON): whole
// blocks of 16 or 32 bytes are checked for well-formed UTF-8 and for the
// bytes a literal escapes in one pass, and copied straight through; the
// quoter's byte loop takes whatever a block cannot (malformed bytes,
// encoded surrogates, U+2028 and U+2029, the last bytes of the text). The
// widest level this CPU runs is chosen once; tests and benchmarks may
// pick another.
#pragma once
#include <cstddef>

namespace tav::text {

enum class QuoteLevel { SCALAR, SSE2, AVX2 };
inline constexpr QuoteLevel QUOTE_LEVELS[] = {QuoteLevel::SCALAR, QuoteLevel::SSE2,
                                              QuoteLevel::AVX2};
const char* quoteLevelName(QuoteLevel level);

// Quotes whole blocks from p on, writing at `o` and moving it, and gives
// where it stopped: always between two characters, so the byte loop can
// go on from there. `resume` is where the blocks may take over again:
// past a block they could not take, the end of the text near its end, or
// the stop itself when the room ran out. Needs `QUOTE_BLOCKS_ROOM` bytes
// from `o` to `oend` before each block and never stores past `oend`.
using QuoteBlocks = const unsigned char* (*)(const unsigned char* p, const unsigned char* end,
                                             char*& o, const char* oend, char quote,
                                             const unsigned char*& resume);
// A unit of 64 bytes every one of which becomes a six-byte escape, the
// copy stored behind the last one, and an eight-byte escape store.
inline constexpr std::ptrdiff_t QUOTE_BLOCKS_ROOM = 7 * 64 + 8;

// The blocks of the level in use; null for the byte loop alone.
QuoteBlocks quoteBlocks();
// The same for the console's JSON escaping of well-formed text (quote
// is '"'; controls become \u00XX; the byte loop takes U+2028, U+2029
// and encoded surrogates).
QuoteBlocks jsonEscapeBlocks();
QuoteLevel quoteLevel();
bool quoteLevelAvailable(QuoteLevel level);
// For tests and benchmarks: quote at `level` from now on (false, and no
// change, where this build or CPU lacks it); resetQuoteLevel() goes back
// to the widest one.
bool forceQuoteLevel(QuoteLevel level);
void resetQuoteLevel();

}  // namespace tav::text
