/*
 * Scrambles and unscrambles script text with one shared step, keyedMix, because XORing twice with
 * the same stream restores the bytes. scramble puts Base64 around that step and unscramble undoes
 * the layers in reverse order. A step that fails ends the chain with nullopt. Both directions need
 * the same key.
 */
#include "services/appcore/scramble.h"

#include "appcore/scramble_key.h"
#include "bridge/base64.h"

namespace tav::appcore {

std::string_view buildScrambleKey() {
  // sizeof counts the terminating zero, hence the + 1; the returned view leaves it out.
  static_assert(sizeof BUILD_SCRAMBLE_KEY == SCRAMBLE_KEY_LENGTH + 1,
                "the build's scrambling key must be 64 characters");
  return {BUILD_SCRAMBLE_KEY, SCRAMBLE_KEY_LENGTH};
}

std::string keyStream(std::string_view key) {
  // A failed encoding becomes an empty stream, which keyedMix refuses.
  return base64Encode(key.data() ? key.data() : "", key.size()).value_or(std::string());
}

std::optional<std::string> keyedMix(std::string_view bytes, std::string_view key) {
  if (!bytes.data()) return std::nullopt;
  std::string stream = keyStream(key);
  // With an empty stream k would never equal its size and would run past the end.
  if (stream.empty()) return std::nullopt;
  std::string out(bytes);
  // With 88 stream bytes, byte 87 uses stream[87] and byte 88 starts again at stream[0].
  for (std::size_t i = 0, k = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(out[i] ^ stream[k]);
    if (++k == stream.size()) k = 0;
  }
  return out;
}

std::optional<std::string> scramble(std::string_view bytes, std::string_view key) {
  std::optional<std::string> inner = base64Encode(bytes.data(), bytes.size());
  if (!inner) return std::nullopt;
  std::optional<std::string> mixed = keyedMix(*inner, key);
  if (!mixed) return std::nullopt;
  // The analyzer takes optional's operator-> for a reallocation (LLVM bug 45786).
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.InnerPointer)
  return base64Encode(mixed->data(), mixed->size());
}

std::optional<std::string> unscramble(std::string_view text, std::string_view key) {
  std::optional<std::string> mixed = base64Decode(text);
  if (!mixed) return std::nullopt;
  std::optional<std::string> inner = keyedMix(*mixed, key);
  if (!inner) return std::nullopt;
  return base64Decode(*inner);
}

std::optional<std::string> scramble(std::string_view bytes) {
  return scramble(bytes, buildScrambleKey());
}

std::optional<std::string> unscramble(std::string_view text) {
  return unscramble(text, buildScrambleKey());
}

}  // namespace tav::appcore
