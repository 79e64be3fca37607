#include "shell/gtk/call_texts.h"

#include <cstring>

#include "text/utf.h"

namespace tav {

void convertCall(std::span<const wire::CallArgView> in, CallTexts& out) {
  if (out.units.size() < in.size()) out.units.resize(in.size());
  out.args.resize(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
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
