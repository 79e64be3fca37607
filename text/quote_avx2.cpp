// The AVX2 blocks: this file alone is built for AVX2, and quote_simd.cpp
// calls it only where the CPU has it.
#include <immintrin.h>

#include "text/quote_blocks.h"

namespace tav::text {

namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr std::ptrdiff_t kWidth = 32;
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
};

}  // namespace

const unsigned char* quoteBlocksAvx2(const unsigned char* p, const unsigned char* end, char*& o,
                                     const char* oend, char quote, const unsigned char*& resume) {
  return quoteBlocksWith<Avx2>(p, end, o, oend, quote, resume);
}

}  // namespace tav::text
