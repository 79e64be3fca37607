#include "shell/gtk/call_texts.h"

#include <cstring>

#include "text/latin1.h"
#include "text/scan.h"
#include "text/utf.h"

namespace tav {

namespace {

// The units up to the first zero one, copied into `units` (the bytes
// need not be aligned for char16_t).
std::u16string_view copyUnits(std::string_view bytes, std::u16string& units) {
  std::size_t n = bytes.size() / 2;
  if (units.size() < n) units.resize(n);
  std::memcpy(units.data(), bytes.data(), n * 2);
  const char16_t* p = units.data();
  return {p, static_cast<std::size_t>(scan::findEither(p, p + n, u'\0', u'\0') - p)};
}

// Latin-1 bytes up to the first zero, widened into `units`.
std::u16string_view widenLatin1(std::string_view bytes, std::u16string& units) {
  const void* zero = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data())
                       : bytes.size();
  if (units.size() < n) units.resize(n);
  text::latin1ToUtf16Into(reinterpret_cast<const unsigned char*>(bytes.data()), n, units.data());
  return {units.data(), n};
}

}  // namespace

void convertCall(std::span<const wire::CallArgView> in, CallTexts& out) {
  if (out.units.size() < in.size()) out.units.resize(in.size());
  out.args.resize(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i].utf16 || in[i].latin1) {
      std::u16string& units = out.units[i];
      out.args[i] = {in[i].isString,
                     in[i].utf16 ? copyUnits(in[i].text, units) : widenLatin1(in[i].text, units)};
      continue;
    }
    std::string_view text = in[i].text;
    const void* zero = text.empty() ? nullptr : std::memchr(text.data(), 0, text.size());
    if (zero)
      text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
    std::u16string& units = out.units[i];
    // Grown once to the largest text seen; never filled again.
    if (units.size() < text.size()) units.resize(text.size());
    std::size_t n = text::utf8ToUtf16Into(text, units.data());
    out.args[i] = {in[i].isString, std::u16string_view(units.data(), n)};
  }
}

}  // namespace tav
