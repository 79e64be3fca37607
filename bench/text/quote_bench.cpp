// utf8AppendQuoted alone, at each level the CPU runs, over texts held in
// memory: the lines readAsText's benchmarks read (plain runs, accented and
// CJK characters, a line break every 60 bytes or so), plain ASCII, text
// with no line breaks, and text full of escapes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "text/quote_simd.h"
#include "text/utf.h"

namespace {

using namespace tav;

std::string repeated(const char* format, std::size_t size) {
  std::string text;
  char line[128];
  for (int i = 0; text.size() < size; ++i) {
    int n = std::snprintf(line, sizeof line, format, i % 1000000);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

const char* const FORMATS[] = {
    "The quick brown fox jumps over the lazy dog, \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac %06d\n",
    "The quick brown fox jumps over the lazy dog %06d\n",
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe4\xb8\x96\xe7\x95\x8c %06d ",
    "a\tb\\c'd\n%06d\x01",
};

// Each kind of text in the size readAsText quotes at a time (the output
// stays in the caches) and in one whose output goes to memory.
const std::string& textOf(int kind, bool large) {
  static std::string texts[2][4];
  std::string& text = texts[large][kind];
  if (text.empty()) text = repeated(FORMATS[kind], large ? 16 * 1024 * 1024 : 256 * 1024);
  return text;
}

void BM_utf8AppendQuoted(benchmark::State& state) {
  auto level = static_cast<text::QuoteLevel>(state.range(0));
  if (!text::forceQuoteLevel(level)) {
    state.SkipWithError("level not available");
    return;
  }
  const std::string& text = textOf(static_cast<int>(state.range(1)), state.range(2) != 0);
  std::string out;
  for (auto _ : state) {
    out.clear();
    text::utf8AppendQuoted(out, text, '\'');
    benchmark::DoNotOptimize(out.data());
  }
  text::resetQuoteLevel();
  state.SetLabel(text::quoteLevelName(level));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Levels scalar, sse2, avx2; texts mixed lines, ASCII lines, no breaks,
// escapes; 256 KiB, 16 MiB.
BENCHMARK(BM_utf8AppendQuoted)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
