// Scrambling and unscrambling an application script of typical sizes,
// and building the start script that carries it into the page.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "services/appcore/app_script.h"
#include "services/appcore/scramble.h"
#include "text/base64.h"

namespace {

using namespace tav;

// Seed 7 is fixed, so a given n yields the same script in each run and the figures can be compared
// between runs.
std::string scriptOfSize(std::size_t n) {
  std::mt19937 gen(7);
  const std::string words[] = {"var ", "function ", "return ", "this.", "x",   " = ",
                               "(",    ")",         "{\n",     "}\n",   ";\n", "'\u00e9t\u00e9'",
                               "0",    "+"};
  std::string out;
  while (out.size() < n) out += words[gen() % (sizeof words / sizeof words[0])];
  // The loop stops at the first word that reaches n, so up to 8 bytes of the longest word,
  // "function ", can stick out and are cut here. The script may therefore end in the middle of a
  // word.
  out.resize(n);
  return out;
}

void BM_Scramble(benchmark::State& state) {
  std::string plain = scriptOfSize(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(appcore::scramble(plain));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Scramble)->Arg(64 << 10)->Arg(1 << 20);

void BM_Unscramble(benchmark::State& state) {
  std::string text = *appcore::scramble(scriptOfSize(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(appcore::unscramble(text));
  // Bytes are counted by the plain size, not by text.size(), so the rate can stand beside that of
  // BM_Scramble for the same argument.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Unscramble)->Arg(64 << 10)->Arg(1 << 20);

// What "executeAppCode" does before the page runs anything: unscramble,
// re-encode, build the start script.
void BM_StartScript(benchmark::State& state) {
  std::string text = *appcore::scramble(scriptOfSize(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    // Each pass starts again from the same scrambled text, and both intermediate strings are
    // created inside the timed loop, so their allocations are part of the figure.
    std::string plain = *appcore::unscramble(text);
    std::string b64 = *base64Encode(plain.data(), plain.size());
    benchmark::DoNotOptimize(appcore::buildStartScript(b64));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StartScript)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
