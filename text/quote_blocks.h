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
extern const QuoteEscapes kQuoteEscapes;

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

// The checks take each byte with the three before it (the last ones of
// the block before, or nothing at the start, which is always between two
// characters). A byte is a continuation exactly when a lead among those
// three asks for one; the second byte of a sequence keeps to its lead's
// range (E0 from A0, F0 from 90, F4 below 90); C0, C1 and F5 to FF never
// occur. Encoded surrogates (ED from A0) and U+2028/U+2029 (E2 80 A8/A9)
// are left to the byte loop, as are malformed bytes.
template <typename Ops>
inline bool blockIsPlainText(typename Ops::V v, typename Ops::V before) {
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
  return Ops::mask(Ops::orV(bad, Ops::orV(range, separator))) == 0;
}

template <typename Ops>
inline const Byte* quoteBlocksWith(const Byte* p, const Byte* end, char*& out, const char* oend,
                                   char quote, const Byte*& resume) {
  using V = typename Ops::V;
  constexpr std::ptrdiff_t kWidth = Ops::kWidth;
  constexpr std::ptrdiff_t kRoom = 7 * kWidth + 8;
  static_assert(kRoom <= kQuoteBlocksRoom);
  const V quoteByte = Ops::set1(quote);
  const V backslash = Ops::set1('\\');
  const V controls = Ops::set1(0x1F);
  char* o = out;
  V before = Ops::zero();
  const Byte* const start = p;
  // A block reads up to a block past its own end, and the escape lookup
  // the byte just after it.
  resume = end;
  while (end - p > 2 * kWidth) {
    if (oend - o < kRoom) {
      resume = p;
      break;
    }
    V v = Ops::load(p);
    if (!blockIsPlainText<Ops>(v, before)) {
      // The byte loop takes this block, from the start of a sequence the
      // block before left unfinished (what that block copied of it is
      // taken back).
      resume = p + kWidth;
      break;
    }
    std::uint64_t marks = Ops::mask(
        Ops::orV(Ops::orV(Ops::eq(Ops::minU(v, controls), v), Ops::eq(v, backslash)),
                 Ops::eq(v, quoteByte)));
    Ops::store(o, v);
    if (marks & (marks - 1)) {
      // Several escapes: the plain stretch before each, then the escape.
      const Byte* from = p;
      do {
        std::ptrdiff_t at = __builtin_ctzll(marks);
        marks &= marks - 1;
        Ops::store(o, Ops::load(from));
        o += p + at - from;
        std::uint64_t e = kQuoteEscapes.word[p[at]];
        std::memcpy(o, &e, 8);
        o += e >> 56;
        from = p + at + 1;
      } while (marks);
      Ops::store(o, Ops::load(from));
      o += p + kWidth - from;
    } else {
      // At most one: written without a branch on whether there is one.
      // With none, `at` is the block's width and what is stored there is
      // written over by the next block.
      std::ptrdiff_t at = __builtin_ctzll(marks | (std::uint64_t{1} << kWidth));
      std::ptrdiff_t hit = marks != 0;
      std::uint64_t e = kQuoteEscapes.word[p[at] & 0x7F];
      std::memcpy(o + at, &e, 8);
      std::ptrdiff_t length = static_cast<std::ptrdiff_t>(e >> 56) & -hit;
      Ops::store(o + at + length, Ops::load(p + at + hit));
      o += kWidth + length - hit;
    }
    before = v;
    p += kWidth;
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
