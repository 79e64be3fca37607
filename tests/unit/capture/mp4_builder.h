// Small MP4 files for the duration tests: boxes by type and payload, and a
// movie header of either version whose other bytes are all distinct from
// the duration's, so a write to the wrong place shows.
#pragma once
#include <cstdint>
#include <string>

namespace tav::capture::test {

inline std::string be(std::uint64_t v, int bytes) {
  std::string out(static_cast<std::size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i, v >>= 8)
    out[static_cast<std::size_t>(i)] = static_cast<char>(v);
  return out;
}

// A box whose size field counts the 8-byte header; `size` overrides it.
inline std::string box(const char* type, const std::string& payload, std::int64_t size = -1) {
  std::uint64_t n = size >= 0 ? static_cast<std::uint64_t>(size) : payload.size() + 8;
  return be(n, 4) + std::string(type, 4) + payload;
}

// "mvhd" of version 0 (108 bytes, 32-bit times) or 1 (120 bytes, 64-bit).
inline std::string mvhd(int version, std::uint32_t timeScale, std::uint64_t duration) {
  std::string p = be(static_cast<std::uint64_t>(version), 1) + be(0, 3);
  int t = version == 1 ? 8 : 4;
  p += be(0x11223344, t) + be(0x55667788, t);  // creation and modification times
  p += be(timeScale, 4) + be(duration, t);
  p += be(0x00010000, 4) + be(0x0100, 2) + std::string(10, '\xA5');  // rate, volume, reserved
  p += std::string(36, '\x5A') + std::string(24, '\xC3') +
       be(2, 4);  // matrix, pre-defined, next track
  return box("mvhd", p);
}

inline std::string ftyp() { return box("ftyp", "isom" + be(0x200, 4) + "isomiso2avc1mp41"); }
inline std::string mdat(std::size_t n) { return box("mdat", std::string(n, '\x7E')); }
inline std::string trak() { return box("trak", box("tkhd", std::string(84, '\x01'))); }

}  // namespace tav::capture::test
