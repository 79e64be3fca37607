// Texts written piece by piece. The input's first bytes say where the
// pieces end and how often the text repeats, the rest is the text. The
// quoting readAsText does piece by piece, at every level of its vector
// blocks the CPU runs, gives the bytes of the whole text's quoting, which
// gives those of the UTF-16 quoting rule; the console's escapers and
// Base64 give the same output in pieces as whole.
#include <algorithm>
#include <vector>

#include "bridge/results.h"
#include "tests/fuzz/fuzz_input.h"
#include "text/base64.h"
#include "text/quote_simd.h"
#include "text/utf.h"
#include "tools/exec/console_line.h"

namespace {

using namespace tav;

struct Layout {
  std::string text;
  std::vector<std::size_t> ends;  // ascending, inside the text
  char quote;
  std::size_t head;  // bytes already in the output before the text
};

// Byte 0: quote (low bit), repeats (next three bits), cut count (high
// four bits); byte 1: the output's head length; then two bytes per cut;
// the rest is the text, repeated so that texts outgrow the rounds.
Layout layoutOf(const std::uint8_t* data, std::size_t size) {
  Layout l;
  if (size < 2) return l;
  l.quote = (data[0] & 1) ? '"' : '\'';
  std::size_t repeats = 1 + ((data[0] >> 1) & 7) * 8;
  std::size_t cuts = data[0] >> 4;
  l.head = data[1];
  std::size_t at = 2;
  std::vector<std::size_t> raw;
  for (; cuts && at + 2 <= size; --cuts, at += 2) raw.push_back(data[at] | (data[at + 1] << 8));
  std::string_view unit(reinterpret_cast<const char*>(data + at), size - at);
  for (std::size_t i = 0; i < repeats; ++i) l.text += unit;
  for (std::size_t r : raw)
    if (!l.text.empty()) l.ends.push_back((r * repeats) % l.text.size());
  std::sort(l.ends.begin(), l.ends.end());
  return l;
}

// The pieces between the ends, each end moved by `cut`, what it holds
// back going ahead of the next piece.
template <typename Text, typename Cut, typename Append>
void inPieces(Text text, const std::vector<std::size_t>& ends, Cut cut, Append append) {
  std::size_t from = 0;
  for (std::size_t at : ends) {
    if (at <= from || at >= text.size()) continue;
    std::size_t to = cut(text, from, at);
    append(text.substr(from, to - from));
    from = to;
  }
  append(text.substr(from));
}

// At every level of the quoter's vector blocks the CPU runs.
void checkQuoting(const Layout& l) {
  std::string head(l.head, 'h');
  const std::string want = head + text::utf16ToUtf8(quoteScriptText(
                                      text::utf8ToUtf16(l.text), static_cast<char16_t>(l.quote)));
  for (text::QuoteLevel level : text::QUOTE_LEVELS) {
    if (!text::forceQuoteLevel(level)) continue;
    std::string whole = head;
    text::utf8AppendQuoted(whole, l.text, l.quote);
    fuzz::require(whole == want);
    std::string pieces = head;
    inPieces(
        std::string_view(l.text), l.ends,
        [](std::string_view t, std::size_t from, std::size_t at) {
          return at - text::utf8PieceTail(t.substr(from, at - from));
        },
        [&](std::string_view piece) { text::utf8AppendQuoted(pieces, piece, l.quote); });
    fuzz::require(pieces == want);
  }
  text::resetQuoteLevel();
}

void checkConsoleEscapesAtLevel(const Layout& l) {
  std::u16string units = text::utf8ToUtf16(l.text);
  std::string wellFormed = text::utf16ToUtf8(units);
  std::string whole(console::JSON_ESCAPE_ROOM * units.size(), '\0');
  whole.resize(
      static_cast<std::size_t>(console::jsonEscapeInto(whole.data(), units) - whole.data()));
  // Slices as the console prints statements: never between the units of
  // a pair, never inside a sequence.
  std::string fromUnits;
  inPieces(
      std::u16string_view(units), l.ends,
      [](std::u16string_view t, std::size_t, std::size_t at) {
        return t[at - 1] >= 0xD800 && t[at - 1] < 0xDC00 ? at - 1 : at;
      },
      [&](std::u16string_view piece) { console::jsonEscapeAppend(fromUnits, piece); });
  fuzz::require(fromUnits == whole);
  std::string fromBytes;
  inPieces(
      std::string_view(wellFormed), l.ends,
      [](std::string_view t, std::size_t, std::size_t at) {
        while (at > 0 && (static_cast<unsigned char>(t[at]) & 0xC0) == 0x80) --at;
        return at;
      },
      [&](std::string_view piece) {
        std::size_t used = fromBytes.size();
        fromBytes.resize(used + console::JSON_ESCAPE_ROOM * piece.size());
        fromBytes.resize(static_cast<std::size_t>(
            console::jsonEscapeUtf8Into(fromBytes.data() + used, piece) - fromBytes.data()));
      });
  fuzz::require(fromBytes == whole);
}

// At every level of the vector blocks the CPU runs.
void checkConsoleEscapes(const Layout& l) {
  for (text::QuoteLevel level : text::QUOTE_LEVELS)
    if (text::forceQuoteLevel(level)) checkConsoleEscapesAtLevel(l);
  text::resetQuoteLevel();
}

void checkBase64(const Layout& l) {
  std::string whole = base64Encode(l.text.data(), l.text.size()).value();
  std::string pieces;
  inPieces(
      std::string_view(l.text), l.ends,
      [](std::string_view, std::size_t from, std::size_t at) { return at - (at - from) % 3; },
      [&](std::string_view piece) { pieces += base64Encode(piece.data(), piece.size()).value(); });
  fuzz::require(pieces == whole);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Layout l = layoutOf(data, size);
  if (size < 2) return 0;
  checkQuoting(l);
  checkConsoleEscapes(l);
  checkBase64(l);
  return 0;
}
