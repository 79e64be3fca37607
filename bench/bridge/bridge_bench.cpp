// Throughput of the helpers every call goes through: the argument reader,
// the quoting of result texts, and Base64. Inputs look like what pages
// send and get: a file write with a long text, a file read's content.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "text/base64.h"

namespace {

using namespace tav;

// Prose with the odd quote, backslash and line break, some non-ASCII.
std::u16string sampleText(std::size_t chars) {
  static const std::u16string words[] = {
      u"the ",   u"file ",  u"caf\u00e9 ", u"notes ", u"of ",   u"a ",      u"meeting ",
      u"about ", u"the ",   u"budget, ",   u"and ",   u"it's ", u"agreed ", u"that ",
      u"we ",    u"will ",  u"ship ",      u"in ",    u"May. ", u"See ",    u"\"plan\" ",
      u"under ", u"docs\\", u"for ",       u"more.\n"};
  constexpr std::size_t WORDS = sizeof words / sizeof words[0];
  std::mt19937 rng(1);
  std::u16string s;
  s.reserve(chars + 16);
  while (s.size() < chars) s += words[rng() % WORDS];
  s.resize(chars);
  return s;
}

// The text as the page's serializer writes it inside a JSON string.
std::u16string jsonEscaped(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    // A quote or backslash gets a backslash in front and is then pushed below, while a line break
    // is replaced whole and skips that push. Other control characters are not handled; sampleText
    // yields none.
    if (c == u'"' || c == u'\\') out.push_back(u'\\');
    if (c == u'\n') {
      out += u"\\n";
      continue;
    }
    out.push_back(c);
  }
  return out;
}

std::u16string writeArgs(std::size_t bytes) {
  // A UTF-16 unit takes 2 bytes, so 1024 bytes ask for 512 characters. Escapes and the other
  // arguments come on top, which is why the callers compute their rate from args.size() and not
  // from the range.
  std::u16string body = jsonEscaped(sampleText(bytes / 2));
  return u"[\"file:///home/ann/.local/share/Tavrine/fs/persistent/notes/today.txt\",\"" + body +
         u"\",0,{\"create\":true,\"exclusive\":false}]";
}

void BM_jsonParseArgs(benchmark::State& state) {
  std::u16string args = writeArgs(static_cast<std::size_t>(state.range(0)));
  JsonList list;
  for (auto _ : state) {
    bool ok = jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_INTEGER, JSON_END});
    benchmark::DoNotOptimize(ok);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * args.size() * 2));
}

void BM_jsonParseAndUnescape(benchmark::State& state) {
  std::u16string args = writeArgs(static_cast<std::size_t>(state.range(0)));
  JsonList list;
  for (auto _ : state) {
    jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_INTEGER, JSON_END});
    // The arguments form a linked list: head is the path and head->next the long text, the one
    // worth unescaping.
    std::u16string text = jsonUnescape(*list.head->next);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * args.size() * 2));
}

void BM_quoteScriptText(benchmark::State& state) {
  std::u16string text = sampleText(static_cast<std::size_t>(state.range(0)) / 2);
  for (auto _ : state) {
    std::u16string q = quoteScriptText(text, u'\'');
    benchmark::DoNotOptimize(q.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}

std::string randomBytes(std::size_t n) {
  std::mt19937 rng(2);
  std::string s(n, '\0');
  // Each draw is cut to its low 8 bits; the fixed seed gives the same bytes in each run.
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

void BM_base64Encode(benchmark::State& state) {
  std::string bytes = randomBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto t = base64Encode(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(t->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_base64Decode(benchmark::State& state) {
  // The temporary string lives until the end of this full expression, so data() stays valid while
  // base64Encode reads it. The length passed must equal the one asked of randomBytes.
  std::string text = *base64Encode(randomBytes(static_cast<std::size_t>(state.range(0))).data(),
                                   static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto b = base64Decode(text);
    benchmark::DoNotOptimize(b->data());
  }
  // Counted in Base64 characters, about 4 for 3 raw bytes, whereas BM_base64Encode counts raw
  // bytes; the two rates are in different units.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_jsonParseArgs)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_jsonParseAndUnescape)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_quoteScriptText)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_base64Encode)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK(BM_base64Decode)->Arg(1 << 10)->Arg(1 << 20);
BENCHMARK_MAIN();
