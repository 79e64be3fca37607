// The block quoter of quote_simd.h, written once over a vector type: each
// level's file includes this with its own operations (sixteen bytes with
// SSE2, thirty-two with AVX2, built with that instruction set) and names
// the result. Everything here is internal to the including file (and it
// includes nothing with inline code of its own), so no copy built for a
// wider instruction set can stand in for another.
#pragma once
#include <cstdint>
#include <cstring>

#include "text/quote_simd.h"

namespace tav::text {

// The escape of each ASCII byte a literal escapes, as the quoter's byte
// loop writes it, in the low bytes of a word (little-endian), its length
// in the top byte. Stored whole: the bytes past the escape are written
// over by what follows. Defined with the SSE2 blocks, so that no code of
// the AVX2 file is shared.
struct QuoteEscapes {
  std::uint64_t word[128];
};
extern const QuoteEscapes QUOTE_ESCAPES;
// The same for the console's JSON: every control as \u00XX.
extern const QuoteEscapes JSON_ESCAPES;

namespace {

using Byte = unsigned char;

// The bytes at the end of a block that start a sequence the next block
// finishes. Only asked of a block that passed the checks, where at most
// one such lead exists.
inline std::ptrdiff_t unfinishedTail(const Byte* blockEnd) {
  if (blockEnd[-1] >= 0xC0) return 1;
  if (blockEnd[-2] >= 0xE0) return 2;
  if (blockEnd[-3] >= 0xF0) return 3;
  return 0;
}

// What the byte loop needs a look at, found with comparisons alone (an
// instruction set with byte shuffles may find the same with tables).
// The checks take each byte with the three before it (the last ones of
// the block before, or nothing at the start, which is always between two
// characters). A byte is a continuation exactly when a lead among those
// three asks for one; the second byte of a sequence keeps to its lead's
// range (E0 from A0, F0 from 90, F4 below 90); C0, C1 and F5 to FF never
// occur. Encoded surrogates (ED from A0) and U+2028/U+2029 (E2 80 A8/A9)
// are left to the byte loop, as are malformed bytes.
template <typename Ops>
inline typename Ops::V brokenBytes(typename Ops::V v, typename Ops::V before) {
  using V = typename Ops::V;
  V p1 = Ops::template prev<1>(v, before);
  V p2 = Ops::template prev<2>(v, before);
  V p3 = Ops::template prev<3>(v, before);
  // Bit 7 of each: a lead one, two or three bytes back asks for a
  // continuation here.
  V wanted = Ops::orV(Ops::orV(Ops::subsU(p1, Ops::set1(0x40)), Ops::subsU(p2, Ops::set1(0x60))),
                      Ops::subsU(p3, Ops::set1(0x70)));
  V continuation = Ops::gt(Ops::set1(static_cast<char>(0xC0)), v);  // 80..BF, as signed bytes
  V bad = Ops::xorV(wanted, continuation);
  bad = Ops::orV(bad, Ops::eq(Ops::maxU(v, Ops::set1(static_cast<char>(0xF5))), v));
  bad = Ops::orV(bad, Ops::eq(Ops::andV(v, Ops::set1(static_cast<char>(0xFE))),
                              Ops::set1(static_cast<char>(0xC0))));
  V belowA0 = Ops::gt(Ops::set1(static_cast<char>(0xA0)), v);
  V below90 = Ops::gt(Ops::set1(static_cast<char>(0x90)), v);
  V range = Ops::orV(Ops::andV(Ops::eq(p1, Ops::set1(static_cast<char>(0xE0))), belowA0),
                     Ops::andNot(belowA0, Ops::eq(p1, Ops::set1(static_cast<char>(0xED)))));
  range = Ops::orV(range, Ops::andV(Ops::eq(p1, Ops::set1(static_cast<char>(0xF0))), below90));
  range = Ops::orV(range, Ops::andNot(below90, Ops::eq(p1, Ops::set1(static_cast<char>(0xF4)))));
  V separator = Ops::andV(Ops::eq(p2, Ops::set1(static_cast<char>(0xE2))),
                          Ops::eq(p1, Ops::set1(static_cast<char>(0x80))));
  separator = Ops::andV(separator, Ops::eq(Ops::andV(v, Ops::set1(static_cast<char>(0xFE))),
                                           Ops::set1(static_cast<char>(0xA8))));
  return Ops::orV(bad, Ops::orV(range, separator));
}

// The text goes in units of 64 bytes (two or four vectors): one branch
// on whether the byte loop must take a unit, one on whether it has more
// than one escape.
// For text known to be well-formed (the console's JSON): only the line
// separators and encoded surrogates, which JSON gets as escapes.
template <typename Ops>
inline typename Ops::V separatorsAndSurrogates(typename Ops::V v, typename Ops::V before) {
  using V = typename Ops::V;
  V p1 = Ops::template prev<1>(v, before);
  V p2 = Ops::template prev<2>(v, before);
  V separator = Ops::andV(Ops::andV(Ops::eq(p2, Ops::set1(static_cast<char>(0xE2))),
                                    Ops::eq(p1, Ops::set1(static_cast<char>(0x80)))),
                          Ops::eq(Ops::andV(v, Ops::set1(static_cast<char>(0xFE))),
                                  Ops::set1(static_cast<char>(0xA8))));
  V surrogate = Ops::andV(Ops::eq(p1, Ops::set1(static_cast<char>(0xED))),
                          Ops::eq(Ops::andV(v, Ops::set1(static_cast<char>(0xE0))),
                                  Ops::set1(static_cast<char>(0xA0))));
  return Ops::orV(separator, surrogate);
}

// What the blocks escape and what they leave to the byte loop.
enum class BlockRule { QUOTE, JSON };

template <typename Ops, BlockRule RULE = BlockRule::QUOTE>
inline const Byte* quoteBlocksWith(const Byte* p, const Byte* end, char*& out, const char* oend,
                                   char quote, const Byte*& resume) {
  using V = typename Ops::V;
  constexpr std::ptrdiff_t WIDTH = Ops::WIDTH;
  constexpr std::ptrdiff_t UNIT = 64;
  constexpr int VECTORS = UNIT / WIDTH;
  // Every byte of a unit an escape of six, the copy stored behind the
  // last one, and an escape's eight-byte store.
  constexpr std::ptrdiff_t ROOM = 7 * UNIT + 8;
  static_assert(ROOM <= QUOTE_BLOCKS_ROOM);
  const V quoteByte = Ops::set1(quote);
  const QuoteEscapes& escapes = RULE == BlockRule::QUOTE ? QUOTE_ESCAPES : JSON_ESCAPES;
  const V backslash = Ops::set1('\\');
  const V controls = Ops::set1(0x1F);
  char* o = out;
  V before = Ops::zero();
  bool asciiBefore = true;
  const Byte* const start = p;
  // A unit reads up to a unit past its own end.
  resume = end;
  while (end - p > 2 * UNIT) {
    if (oend - o < ROOM) {
      resume = p;
      break;
    }
    V v[VECTORS];
    V all = Ops::zero();
    for (int k = 0; k < VECTORS; ++k) {
      v[k] = Ops::load(p + k * WIDTH);
      all = Ops::orV(all, v[k]);
    }
    // ASCII after ASCII needs no look at its sequences.
    bool ascii = Ops::mask(all) == 0;
    V broken = Ops::zero();
    if (!ascii || !asciiBefore)
      for (int k = 0; k < VECTORS; ++k)
        broken = Ops::orV(broken, RULE == BlockRule::QUOTE
                                      ? Ops::brokenBytes(v[k], k ? v[k - 1] : before)
                                      : separatorsAndSurrogates<Ops>(v[k], k ? v[k - 1] : before));
    if (!Ops::none(broken)) {
      // The byte loop takes this unit, from the start of a sequence the
      // unit before left unfinished (what that unit copied of it is taken
      // back).
      resume = p + UNIT;
      break;
    }
    std::uint64_t marks = 0;
    for (int k = 0; k < VECTORS; ++k) {
      V m = Ops::orV(Ops::orV(Ops::eq(Ops::minU(v[k], controls), v[k]), Ops::eq(v[k], backslash)),
                     Ops::eq(v[k], quoteByte));
      marks |= std::uint64_t{Ops::mask(m)} << (k * WIDTH);
      Ops::store(o + k * WIDTH, v[k]);
    }
    if (marks & (marks - 1)) {
      // Several escapes: the plain stretch before each, then the escape.
      const Byte* from = p;
      for (;;) {
        const Byte* to = marks ? p + __builtin_ctzll(marks) : p + UNIT;
        std::ptrdiff_t gap = to - from;
        for (std::ptrdiff_t k = 0; k < gap; k += WIDTH) Ops::store(o + k, Ops::load(from + k));
        o += gap;
        if (!marks) break;
        marks &= marks - 1;
        std::uint64_t e = escapes.word[*to];
        std::memcpy(o, &e, 8);
        o += e >> 56;
        from = to + 1;
      }
    } else {
      // At most one: written without a branch on whether there is one.
      // With none, `at` is the unit's end and what is stored there is
      // written over by the next unit.
      std::ptrdiff_t at = marks ? __builtin_ctzll(marks) : UNIT;
      std::ptrdiff_t hit = marks != 0;
      std::uint64_t e = escapes.word[p[at] & 0x7F];
      std::memcpy(o + at, &e, 8);
      std::ptrdiff_t length = static_cast<std::ptrdiff_t>(e >> 56) & -hit;
      for (int k = 0; k < VECTORS; ++k)
        Ops::store(o + at + length + k * WIDTH, Ops::load(p + at + hit + k * WIDTH));
      o += UNIT + length - hit;
    }
    before = v[VECTORS - 1];
    asciiBefore = ascii;
    p += UNIT;
  }
  if (p != start) {
    std::ptrdiff_t tail = unfinishedTail(p);
    p -= tail;
    o -= tail;
  }
  out = o;
  return p;
}

}  // namespace
}  // namespace tav::text
