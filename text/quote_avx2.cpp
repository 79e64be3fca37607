// The AVX2 blocks: this file alone is built for AVX2, and quote_simd.cpp
// calls it only where the CPU has it.
#include <immintrin.h>

#include "text/quote_blocks.h"

namespace tav::text {

namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr std::ptrdiff_t WIDTH = 32;
  static V load(const void* p) { return _mm256_loadu_si256(static_cast<const V*>(p)); }
  static void store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
  static V set1(char c) { return _mm256_set1_epi8(c); }
  static V zero() { return _mm256_setzero_si256(); }
  static V eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  static V gt(V a, V b) { return _mm256_cmpgt_epi8(a, b); }
  static V minU(V a, V b) { return _mm256_min_epu8(a, b); }
  static V maxU(V a, V b) { return _mm256_max_epu8(a, b); }
  static V subsU(V a, V b) { return _mm256_subs_epu8(a, b); }
  static V andV(V a, V b) { return _mm256_and_si256(a, b); }
  static V andNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static V orV(V a, V b) { return _mm256_or_si256(a, b); }
  static V xorV(V a, V b) { return _mm256_xor_si256(a, b); }
  static std::uint32_t mask(V v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
  // `v` moved N bytes up across both halves, the last N bytes of `before`
  // in front.
  template <int N>
  static V prev(V v, V before) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21), 16 - N);
  }
  static bool none(V v) { return _mm256_testz_si256(v, v); }
  static V brokenBytes(V v, V before);
};

// Each byte with the one before it, by three tables of the two bytes'
// nibbles: a bit stays set in all three where the pair breaks a rule of
// that bit's kind. A continuation after a continuation is wanted only as
// the third or fourth byte of a sequence, which the bytes two and three
// back tell; encoded surrogates count as broken, for the byte loop to
// pair them.
constexpr char LEAD_WITHOUT_CONT = 1 << 0;  // a lead without its continuation
constexpr char CONT_AFTER_ASCII = 1 << 1;   // a continuation after ASCII
constexpr char OVERLONG3 = 1 << 2;          // E0 then 80..9F
constexpr char TOO_LARGE = 1 << 3;          // F4 then 90..BF, F5.. then 90..BF
constexpr char SURROGATE = 1 << 4;          // ED then A0..BF
constexpr char OVERLONG2 = 1 << 5;          // C0, C1
constexpr char BEYOND = 1 << 6;             // F0 then 80..8F; F5.. then 80..8F
constexpr char TWO_CONTS = static_cast<char>(1 << 7);
constexpr char CARRY = LEAD_WITHOUT_CONT | CONT_AFTER_ASCII | TWO_CONTS;

// Built for AVX2 like the rest of this file.
Avx2::V Avx2::brokenBytes(V v, V before) {
  const V low = _mm256_set1_epi8(0x0F);
  V p1 = prev<1>(v, before);
  V firstHigh = _mm256_shuffle_epi8(
      _mm256_setr_epi8(
          CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII,
          CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII, TWO_CONTS, TWO_CONTS, TWO_CONTS,
          TWO_CONTS, LEAD_WITHOUT_CONT | OVERLONG2, LEAD_WITHOUT_CONT,
          LEAD_WITHOUT_CONT | OVERLONG3 | SURROGATE, LEAD_WITHOUT_CONT | TOO_LARGE | BEYOND,
          CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII,
          CONT_AFTER_ASCII, CONT_AFTER_ASCII, CONT_AFTER_ASCII, TWO_CONTS, TWO_CONTS, TWO_CONTS,
          TWO_CONTS, LEAD_WITHOUT_CONT | OVERLONG2, LEAD_WITHOUT_CONT,
          LEAD_WITHOUT_CONT | OVERLONG3 | SURROGATE, LEAD_WITHOUT_CONT | TOO_LARGE | BEYOND),
      _mm256_and_si256(_mm256_srli_epi16(p1, 4), low));
  constexpr char LARGE = CARRY | TOO_LARGE | BEYOND;
  V firstLow = _mm256_shuffle_epi8(
      _mm256_setr_epi8(CARRY | OVERLONG3 | OVERLONG2 | BEYOND, CARRY | OVERLONG2, CARRY, CARRY,
                       CARRY | TOO_LARGE, LARGE, LARGE, LARGE, LARGE, LARGE, LARGE, LARGE, LARGE,
                       LARGE | SURROGATE, LARGE, LARGE, CARRY | OVERLONG3 | OVERLONG2 | BEYOND,
                       CARRY | OVERLONG2, CARRY, CARRY, CARRY | TOO_LARGE, LARGE, LARGE, LARGE,
                       LARGE, LARGE, LARGE, LARGE, LARGE, LARGE | SURROGATE, LARGE, LARGE),
      _mm256_and_si256(p1, low));
  constexpr char CONT8 = CONT_AFTER_ASCII | OVERLONG2 | TWO_CONTS | OVERLONG3 | BEYOND;
  constexpr char CONT9 = CONT_AFTER_ASCII | OVERLONG2 | TWO_CONTS | OVERLONG3 | TOO_LARGE;
  constexpr char CONT_AB = CONT_AFTER_ASCII | OVERLONG2 | TWO_CONTS | SURROGATE | TOO_LARGE;
  V secondHigh = _mm256_shuffle_epi8(
      _mm256_setr_epi8(LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT,
                       LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT,
                       CONT8, CONT9, CONT_AB, CONT_AB, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT,
                       LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT,
                       LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT,
                       LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, CONT8, CONT9, CONT_AB, CONT_AB,
                       LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT, LEAD_WITHOUT_CONT),
      _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
  V broken = _mm256_and_si256(_mm256_and_si256(firstHigh, firstLow), secondHigh);
  V p2 = prev<2>(v, before);
  V p3 = prev<3>(v, before);
  // Bit 7: the third or fourth byte of a sequence, where two
  // continuations in a row are wanted.
  V third = _mm256_or_si256(_mm256_subs_epu8(p2, _mm256_set1_epi8(0x60)),
                            _mm256_subs_epu8(p3, _mm256_set1_epi8(0x70)));
  broken = _mm256_xor_si256(broken, _mm256_and_si256(third, _mm256_set1_epi8(TWO_CONTS)));
  // E2 80 A8 and E2 80 A9 are escaped.
  V separator = _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpeq_epi8(p2, _mm256_set1_epi8(static_cast<char>(0xE2))),
                       _mm256_cmpeq_epi8(p1, _mm256_set1_epi8(static_cast<char>(0x80)))),
      _mm256_cmpeq_epi8(_mm256_and_si256(v, _mm256_set1_epi8(static_cast<char>(0xFE))),
                        _mm256_set1_epi8(static_cast<char>(0xA8))));
  return _mm256_or_si256(broken, separator);
}

}  // namespace

const unsigned char* quoteBlocksAvx2(const unsigned char* p, const unsigned char* end, char*& o,
                                     const char* oend, char quote, const unsigned char*& resume) {
  return quoteBlocksWith<Avx2>(p, end, o, oend, quote, resume);
}

const unsigned char* jsonBlocksAvx2(const unsigned char* p, const unsigned char* end, char*& o,
                                    const char* oend, char quote, const unsigned char*& resume) {
  return quoteBlocksWith<Avx2, BlockRule::JSON>(p, end, o, oend, quote, resume);
}

}  // namespace tav::text
