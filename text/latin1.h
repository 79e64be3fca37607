// Latin-1 texts as UTF-16 and back. The bridge sends a large text one
// byte per unit when every unit is below U+0100: most are (JSON of ASCII),
// and half the bytes is half the copying on both sides.
#pragma once
#include <cstddef>

namespace tav::text {

// Widens `count` Latin-1 bytes into `out` (room for `count` units).
void latin1ToUtf16Into(const unsigned char* bytes, std::size_t count, char16_t* out);

// Writes `count` UTF-16 units (at `units`, any alignment) as one byte each
// while they are below U+0100; gives how many were written.
std::size_t utf16ToLatin1Prefix(const char* units, std::size_t count, char* out);

}  // namespace tav::text
