// The shipped application script's scrambling: the script's Base64 text,
// mixed byte by byte with the key stream, Base64-encoded once more. The
// key stream is the Base64 text of the 64-byte key (88 characters) and
// restarts at the first byte of every text.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tav::appcore {

inline constexpr std::size_t SCRAMBLE_KEY_LENGTH = 64;
inline constexpr std::size_t KEY_STREAM_LENGTH = 88;

// The key this program was built with (64 ASCII letters and digits, as
// the build's configuration checks).
std::string_view buildScrambleKey();
// Base64 of the key: the 88 bytes the mixing cycles over.
std::string keyStream(std::string_view key);

// Every byte XORed with the key stream byte at (index mod 88). Nothing
// when given nothing (a null view).
std::optional<std::string> keyedMix(std::string_view bytes, std::string_view key);
std::optional<std::string> scramble(std::string_view bytes, std::string_view key);
// Nothing when the text or the inner text does not decode (a length that
// is not a multiple of 4).
std::optional<std::string> unscramble(std::string_view text, std::string_view key);

// The same with the build's key.
std::optional<std::string> scramble(std::string_view bytes);
std::optional<std::string> unscramble(std::string_view text);

}  // namespace tav::appcore
