/*
 * Converts bytes to base64 and back by way of two tables built at compile time from one alphabet.
 * Encoding looks up two characters for every 12 bits, in a wide loop first, then by threes, then
 * for a padded rest. Decoding works out the exact output length from the padding before it writes,
 * and that length decides how many quads are taken whole.
 */
#include "text/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tav {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits, so the inner loop does two
// lookups per three bytes.
struct EncodeTable {
  std::array<std::uint16_t, 4096> pairs{};
  constexpr EncodeTable() {
    for (unsigned i = 0; i < 4096; ++i) {
      unsigned char hi = static_cast<unsigned char>(ALPHABET[i >> 6]);
      unsigned char lo = static_cast<unsigned char>(ALPHABET[i & 63]);
      pairs[i] = static_cast<std::uint16_t>(hi | (lo << 8));  // little-endian byte order in memory
    }
  }
};

// Entries outside the alphabet stay 0, so the decoder reads such characters as zero bits and does
// not reject them.
struct DecodeTable {
  std::array<std::uint8_t, 256> values{};
  constexpr DecodeTable() {
    for (unsigned i = 0; i < 64; ++i)
      values[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
  }
};

constexpr EncodeTable ENCODE;
constexpr DecodeTable DECODE;

inline void putPair(char* out, unsigned twelveBits) {
  std::uint16_t p = ENCODE.pairs[twelveBits];
  out[0] = static_cast<char>(p & 0xFF);
  out[1] = static_cast<char>(p >> 8);
}

}  // namespace

std::optional<std::string> base64Encode(const void* bytes, std::size_t count) {
  if (!bytes) return std::nullopt;
  std::string out;
  out.resize(base64Length(count));
  base64EncodeInto(out.data(), bytes, count);
  return out;
}

// The caller provides room for four characters per started group of three bytes. No terminator is
// written; the result points just past the last character.
char* base64EncodeInto(char* out, const void* bytes, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  char* o = out;
  std::size_t i = 0;
  // Six bytes at a time through one 8-byte load and one 8-character store.
  for (; i + 8 <= count; i += 6, o += 8) {
    std::uint64_t w;
    std::memcpy(&w, in + i, 8);
    // The swap puts the first input byte at the top on a little-endian machine. The 12-bit groups
    // are then read downwards, and the lowest 16 bits, the two bytes loaded beyond the six, go
    // unused until the next round.
    w = __builtin_bswap64(w);
    std::uint64_t chars = std::uint64_t(ENCODE.pairs[(w >> 52) & 0xFFF]) |
                          std::uint64_t(ENCODE.pairs[(w >> 40) & 0xFFF]) << 16 |
                          std::uint64_t(ENCODE.pairs[(w >> 28) & 0xFFF]) << 32 |
                          std::uint64_t(ENCODE.pairs[(w >> 16) & 0xFFF]) << 48;
    std::memcpy(o, &chars, 8);
  }
  for (; i + 3 <= count; i += 3, o += 4) {
    unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
    putPair(o, v >> 12);
    putPair(o + 2, v & 0xFFF);
  }
  std::size_t rest = count - i;
  if (rest) {
    // The missing bytes count as zero. A lone "f" gives 0x660000, hence "Zg" and "AA", and the
    // padding then overwrites the "AA" to make "Zg==".
    unsigned v = unsigned(in[i]) << 16;
    if (rest == 2) v |= unsigned(in[i + 1]) << 8;
    putPair(o, v >> 12);
    putPair(o + 2, v & 0xFFF);
    o[3] = '=';
    if (rest == 1) o[2] = '=';
    o += 4;
  }
  return o;
}

std::optional<std::string> base64Decode(std::string_view text) {
  // A view without data is told apart from an empty text, which decodes to an empty string.
  if (!text.data()) return std::nullopt;
  std::size_t count = text.size();
  if (count % 4) return std::nullopt;
  if (count == 0) return std::string();
  std::size_t outLength = count / 4 * 3;
  if (text[count - 1] == '=') {
    --outLength;
    if (text[count - 2] == '=') --outLength;
  }
  std::string out;
  out.resize(outLength);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  char* o = out.data();
  const auto& t = DECODE.values;
  // "Zm9vYg==" has an output length of 4, so one quad is whole and the padded one is left to the
  // loop below.
  std::size_t full = outLength / 3;  // quads that give three bytes
  std::size_t q = 0;
  for (; q < full; ++q, in += 4, o += 3) {
    unsigned v = (unsigned(t[in[0]]) << 18) | (unsigned(t[in[1]]) << 12) |
                 (unsigned(t[in[2]]) << 6) | t[in[3]];
    o[0] = static_cast<char>(v >> 16);
    o[1] = static_cast<char>(v >> 8);
    o[2] = static_cast<char>(v);
  }
  std::size_t done = full * 3;
  // At most one quad is left, worth one or two bytes; the inner loop stops at the output length,
  // so "Zg==" stores only 0x66.
  for (; done < outLength; in += 4) {
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 6) | (in[k] == '=' ? 0u : t[in[k]]);
    for (int k = 0; k < 3 && done < outLength; ++k, ++done)
      *o++ = static_cast<char>(v >> (16 - 8 * k));
  }
  return out;
}

}  // namespace tav
