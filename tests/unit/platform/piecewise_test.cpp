// Writers that build a long text from pieces (readAsText's quoting, the
// console's escapers, the UTF-16 quoting, Base64, UTF-8 output) must give
// the bytes of one call over the whole text, wherever the pieces end.
// A round that ends at an unlucky place can store ahead of its room check
// into the string's spare capacity, which no sanitizer sees and a later
// resize zeroes; so each writer is run over a mixed text cut at every
// offset and in pieces of many sizes, and compared byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bridge/results.h"
#include "text/base64.h"
#include "text/quote_simd.h"
#include "text/utf.h"
#include "tools/exec/console_line.h"

namespace tav::platform {
namespace {

using text::utf16ToUtf8;
using text::utf16ToUtf8Append;
using text::utf8AppendQuoted;
using text::utf8PieceTail;
using text::utf8ToUtf16;

// Byte pieces of every kind: plain runs of several lengths (the vector
// steps), everything a literal escapes, sequences of each width, encoded
// surrogates alone and in pairs, and malformed bytes.
const std::vector<std::string>& bytePieces() {
  static const std::vector<std::string> pieces = {
      "a",
      "plain",
      "plain ascii run of more than sixteen bytes",
      "'",
      "\"",
      "\\",
      "\n",
      "\r\n",
      "\r",
      "\t",
      std::string(1, '\0'),
      "\x01",
      "\x1f",
      "\x7f",
      "\xc3\xa9",
      "\xe6\x97\xa5",
      "\xf0\x9f\x98\x80",
      "\xe2\x80\xa8",
      "\xe2\x80\xa9",
      "\xed\xa0\xbd",
      "\xed\xb8\x80",
      "\xed\xa0\xbd\xed\xb8\x80",
      "\xef\xbf\xbf",
      "\x80",
      "\xff",
      "\xc0\xaf",
      "\xe0\x80\x80",
      "\xf4\x90\x80\x80",
      "\xc3",
      "\xe6\x97",
      "\xf0\x9f\x98",
  };
  return pieces;
}

// UTF-16 units of every kind, lone surrogates among them.
const std::vector<std::u16string>& unitPieces() {
  static const std::vector<std::u16string> pieces = {
      u"a",
      u"plain",
      u"plain text run of more than eight units",
      u"'",
      u"\"",
      u"\\",
      u"\n",
      u"\r\n",
      u"\t",
      u"\x01",
      u"\x1f",
      u"\x7f",
      u"\u00e9",
      u"\u07ff",
      u"\u65e5",
      u"\u2028",
      u"\u2029",
      u"\U0001F600",
      u"\xd83d",
      u"\xde00",
      u"\xffff",
      std::u16string(1, u'\0'),
  };
  return pieces;
}

template <typename Text>
Text mixedText(const std::vector<Text>& pieces, std::size_t atLeast, unsigned seed) {
  std::mt19937 rng(seed);
  Text text;
  while (text.size() < atLeast) {
    // Runs of escapes then plain runs, so rounds end both where escapes
    // outgrow the room and in the middle of a plain run.
    std::size_t kind = rng() % 4 == 0 ? 2 : pieces.size();
    text += pieces[rng() % kind];
    if (rng() % 8 == 0)
      for (std::size_t n = rng() % 40; n; --n) text += pieces[3 + rng() % (pieces.size() - 3)];
  }
  return text;
}

template <typename Text, typename Out>
struct Writer {
  const char* name;
  void (*append)(Out& out, Text piece);
  // Where a piece that would end at `at` ends instead (the rest goes with
  // the next piece).
  std::size_t (*cut)(Text whole, std::size_t from, std::size_t at);
  // The text written whole by an independent path, or null.
  Out (*reference)(Text whole);
};

using ByteWriter = Writer<std::string_view, std::string>;
using UnitWriter = Writer<std::u16string_view, std::string>;
using UnitQuoter = Writer<std::u16string_view, std::u16string>;

// As readAsText cuts its pieces.
std::size_t readPieceCut(std::string_view whole, std::size_t from, std::size_t at) {
  return at - utf8PieceTail(whole.substr(from, at - from));
}
// As the console cuts statements for its output: never inside a sequence,
// never between the two units of a pair.
std::size_t sequenceCut(std::string_view whole, std::size_t, std::size_t at) {
  while (at < whole.size() && at > 0 && (static_cast<unsigned char>(whole[at]) & 0xC0) == 0x80)
    --at;
  return at;
}
std::size_t pairCut(std::u16string_view whole, std::size_t, std::size_t at) {
  return at > 0 && at < whole.size() && whole[at - 1] >= 0xD800 && whole[at - 1] < 0xDC00 ? at - 1
                                                                                          : at;
}
std::size_t anyCut(std::u16string_view, std::size_t, std::size_t at) { return at; }
// Base64 pieces join only in whole groups of three bytes.
std::size_t groupCut(std::string_view whole, std::size_t from, std::size_t at) {
  return at == whole.size() ? at : at - (at - from) % 3;
}

// readAsText's quoting at each level of its vector blocks (a row runs
// where the CPU has its level).
template <text::QuoteLevel level, char quote>
void appendQuotedAt(std::string& out, std::string_view piece) {
  text::forceQuoteLevel(level);
  utf8AppendQuoted(out, piece, quote);
  text::resetQuoteLevel();
}
template <char16_t quote>
std::string quotedReference(std::string_view whole) {
  return utf16ToUtf8(quoteScriptText(utf8ToUtf16(whole), quote));
}

struct LevelWriter {
  text::QuoteLevel level;
  ByteWriter writer;
};

const LevelWriter QUOTERS[] = {
    {text::QuoteLevel::SCALAR,
     {"utf8AppendQuoted ' scalar", appendQuotedAt<text::QuoteLevel::SCALAR, '\''>, readPieceCut,
      quotedReference<u'\''>}},
    {text::QuoteLevel::SCALAR,
     {"utf8AppendQuoted \" scalar", appendQuotedAt<text::QuoteLevel::SCALAR, '"'>, readPieceCut,
      quotedReference<u'"'>}},
    {text::QuoteLevel::SSE2,
     {"utf8AppendQuoted ' sse2", appendQuotedAt<text::QuoteLevel::SSE2, '\''>, readPieceCut,
      quotedReference<u'\''>}},
    {text::QuoteLevel::SSE2,
     {"utf8AppendQuoted \" sse2", appendQuotedAt<text::QuoteLevel::SSE2, '"'>, readPieceCut,
      quotedReference<u'"'>}},
    {text::QuoteLevel::AVX2,
     {"utf8AppendQuoted ' avx2", appendQuotedAt<text::QuoteLevel::AVX2, '\''>, readPieceCut,
      quotedReference<u'\''>}},
    {text::QuoteLevel::AVX2,
     {"utf8AppendQuoted \" avx2", appendQuotedAt<text::QuoteLevel::AVX2, '"'>, readPieceCut,
      quotedReference<u'"'>}},
};

const ByteWriter BYTE_WRITERS[] = {
    {"base64Encode",
     [](std::string& out, std::string_view piece) {
       out += base64Encode(piece.data(), piece.size()).value();
     },
     groupCut, nullptr},
    // As readAsDataURL builds its statement: each piece's text written in
    // place at the end of what is there.
    {"base64EncodeInto",
     [](std::string& out, std::string_view piece) {
       std::size_t used = out.size();
       out.resize(used + base64Length(piece.size()));
       char* end = base64EncodeInto(out.data() + used, piece.data(), piece.size());
       out.resize(static_cast<std::size_t>(end - out.data()));
     },
     groupCut,
     [](std::string_view whole) { return base64Encode(whole.data(), whole.size()).value(); }},
};

// The console's byte escaper takes well-formed text only (lone surrogates
// encoded as such): it runs over the UTF-8 form of the unit text.
const ByteWriter WELL_FORMED_WRITERS[] = {
    {"jsonEscapeUtf8Into",
     [](std::string& out, std::string_view piece) {
       std::size_t used = out.size();
       out.resize(used + console::JSON_ESCAPE_ROOM * piece.size());
       out.resize(static_cast<std::size_t>(console::jsonEscapeUtf8Into(out.data() + used, piece) -
                                           out.data()));
     },
     sequenceCut,
     [](std::string_view whole) {
       std::u16string units = utf8ToUtf16(whole);
       std::string out(console::JSON_ESCAPE_ROOM * units.size(), '\0');
       out.resize(
           static_cast<std::size_t>(console::jsonEscapeInto(out.data(), units) - out.data()));
       return out;
     }},
};

const UnitWriter UNIT_WRITERS[] = {
    {"jsonEscapeInto",
     [](std::string& out, std::u16string_view piece) {
       std::size_t used = out.size();
       out.resize(used + console::JSON_ESCAPE_ROOM * piece.size());
       out.resize(static_cast<std::size_t>(console::jsonEscapeInto(out.data() + used, piece) -
                                           out.data()));
     },
     pairCut, nullptr},
    {"jsonEscapeAppend", console::jsonEscapeAppend, pairCut, nullptr},
    {"utf16ToUtf8Append", utf16ToUtf8Append, pairCut, nullptr},
};

const UnitQuoter UNIT_QUOTERS[] = {
    {"appendQuoted '",
     [](std::u16string& out, std::u16string_view piece) { appendQuoted(out, piece, u'\''); },
     anyCut, nullptr},
    {"appendQuoted \"",
     [](std::u16string& out, std::u16string_view piece) { appendQuoted(out, piece, u'"'); }, anyCut,
     nullptr},
};

// Equal, or where the two first differ (the texts run to megabytes).
template <typename Out>
testing::AssertionResult same(const Out& got, const Out& want) {
  if (got == want) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  std::size_t from = at < 16 ? 0 : at - 16;
  return testing::AssertionFailure()
         << "sizes " << got.size() << " and " << want.size() << ", first difference at " << at
         << ": " << testing::PrintToString(got.substr(from, 40)) << " instead of "
         << testing::PrintToString(want.substr(from, 40));
}

// The text written in pieces that would end at the given offsets; the
// writer's cut rule moves each end, and what it holds back goes first
// into the next piece.
template <typename Text, typename Out>
Out inPieces(const Writer<Text, Out>& w, const Out& head, Text text,
             const std::vector<std::size_t>& ends) {
  Out out = head;
  std::size_t from = 0;
  for (std::size_t at : ends) {
    if (at <= from || at >= text.size()) continue;
    std::size_t to = w.cut(text, from, at);
    w.append(out, text.substr(from, to - from));
    from = to;
  }
  w.append(out, text.substr(from));
  return out;
}

template <typename Text, typename Out>
void checkWriter(const Writer<Text, Out>& w, const Out& head, Text shortText, Text longText) {
  SCOPED_TRACE(w.name);
  for (Text text : {shortText, longText}) {
    Out whole = head;
    w.append(whole, text);
    if (w.reference) {
      ASSERT_TRUE(same(whole, head + w.reference(text))) << "the whole of " << text.size();
    }
  }
  // Two pieces, cut at every offset.
  Out whole = head;
  w.append(whole, shortText);
  for (std::size_t at = 1; at < shortText.size(); ++at)
    ASSERT_TRUE(same(inPieces(w, head, shortText, {at}), whole)) << "cut at " << at;
  // Pieces of one size, for sizes around the vector width, around the
  // rounds' blocks and in between, over a text of several blocks.
  whole = head;
  w.append(whole, longText);
  std::vector<std::size_t> sizes;
  for (std::size_t s = 1; s <= 70; ++s) sizes.push_back(s);
  for (std::size_t s : {97u, 255u, 256u, 1000u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 20000u})
    sizes.push_back(s);
  for (std::size_t size : sizes) {
    std::vector<std::size_t> ends;
    for (std::size_t at = size; at < longText.size(); at += size) ends.push_back(at);
    ASSERT_TRUE(same(inPieces(w, head, longText, ends), whole)) << "pieces of " << size;
  }
}

TEST(PiecewiseWriters, PiecesGiveTheWholeTextsOutput) {
  const std::string bytes = mixedText(bytePieces(), 1500, 3);
  const std::string longBytes = mixedText(bytePieces(), 40000, 4);
  const std::u16string units = mixedText(unitPieces(), 1500, 5);
  const std::u16string longUnits = mixedText(unitPieces(), 40000, 6);
  const std::string wellFormed = utf16ToUtf8(units);
  const std::string longWellFormed = utf16ToUtf8(longUnits);
  const std::string head = "window.tavrine.callbackSuccess('File1',";
  for (const LevelWriter& q : QUOTERS)
    if (text::quoteLevelAvailable(q.level))
      checkWriter<std::string_view, std::string>(q.writer, head, bytes, longBytes);
  for (const ByteWriter& w : BYTE_WRITERS)
    checkWriter<std::string_view, std::string>(w, head, bytes, longBytes);
  // The console's escaper at each level of the same vector blocks.
  for (text::QuoteLevel level : text::QUOTE_LEVELS) {
    if (!text::forceQuoteLevel(level)) continue;
    SCOPED_TRACE(text::quoteLevelName(level));
    for (const ByteWriter& w : WELL_FORMED_WRITERS)
      checkWriter<std::string_view, std::string>(w, head, wellFormed, longWellFormed);
    text::resetQuoteLevel();
  }
  for (const UnitWriter& w : UNIT_WRITERS)
    checkWriter<std::u16string_view, std::string>(w, head, units, longUnits);
  for (const UnitQuoter& w : UNIT_QUOTERS)
    checkWriter<std::u16string_view, std::u16string>(w, u"x", units, longUnits);
}

// The texts where the fault showed: a plain run that ends a few bytes
// before the round's room runs out, then an escape. Every alignment of
// the run's end against the room, for every escape width.
TEST(PiecewiseWriters, EscapeRightAfterAPlainRunAtTheEndOfTheRoom) {
  for (const LevelWriter& q : QUOTERS) {
    if (!text::quoteLevelAvailable(q.level)) continue;
    SCOPED_TRACE(q.writer.name);
    for (std::string_view escape : {"\n", "\x01", "\xe2\x80\xa8", "'", "\xc3\xa9", "\xff"}) {
      for (std::size_t lead = 0; lead < 300; ++lead) {
        for (std::size_t run = 1; run < 70; ++run) {
          std::string text(lead, '\x01');
          text.append(run, 'p');
          text.append(escape);
          text.append(80, 'q');
          std::string quoted = "h";
          q.writer.append(quoted, text);
          ASSERT_EQ(quoted, "h" + q.writer.reference(text)) << lead << " " << run;
        }
      }
    }
  }
}

TEST(PiecewiseWriters, PieceTails) {
  struct {
    std::string piece;
    std::size_t tail;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"a\xc3", 1},
      {"a\xc3\xa9", 0},
      {"a\xe6\x97", 2},
      {"a\xf0\x9f\x98", 3},
      {"a\xf0\x9f\x98\x80", 0},
      {"a\x80\x80\x80", 0},
      {"a\xed\xa0\xbd", 3},      // a high surrogate may pair with what follows
      {"a\xed\xb8\x80", 0},      // a low one may not
      {"a\xed\xa0\xbd\xed", 4},  // nor be cut from a high one before it
      {"a\xed\xa0\xbd\xed\xb8", 5},
      {"\xed\xa0\xbd\xed\xa0\xbd", 3},
  };
  for (auto& c : cases)
    EXPECT_EQ(utf8PieceTail(c.piece), c.tail) << testing::PrintToString(c.piece);
}

}  // namespace
}  // namespace tav::platform
