// readAsText and readAsDataURL inside the process: the service's own share
// of a large read (reading, decoding, quoting, building the statement),
// without the console's printing. Peak memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/host.h"
#include "services/file/file_service.h"
#include "text/utf.h"

namespace {

using namespace tav;

std::size_t g_lastStatement = 0;

// By value, as HostInterface::postScript takes it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void benchPost(std::u16string statement) { g_lastStatement = statement.size(); }
void benchRun(std::u16string_view) {}
void* benchWindow() { return nullptr; }
bool benchIsFull() { return false; }
void benchEnter(bool) {}
void benchLeave() {}
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void benchPostUtf8(std::string statement) { g_lastStatement = statement.size(); }
const HostInterface HOST = {benchPost,  benchRun,   benchWindow,  benchIsFull,
                            benchEnter, benchLeave, benchPostUtf8};

struct Fixture {
  std::filesystem::path home;
  std::u16string args;
  std::uintmax_t size = 0;
};

Fixture& fixture() {
  static Fixture f = [] {
    Fixture x;
    char tmpl[] = "/tmp/tavrine-file-bench-XXXXXX";
    x.home = mkdtemp(tmpl);
    setenv("XDG_DATA_HOME", x.home.c_str(), 1);
    setHost(&HOST);
    file::initRoots();
    std::filesystem::path path = x.home / "Tavrine" / "fs" / "persistent" / "big.txt";
    {
      std::ofstream out(path, std::ios::binary);
      char line[96];
      for (int i = 0; out.tellp() < 100 * 1024 * 1024; ++i) {
        int n = std::snprintf(line, sizeof line,
                              "The quick brown fox jumps over the lazy dog, \xc3\xa9 %06d\n", i);
        out.write(line, n);
      }
    }
    x.size = std::filesystem::file_size(path);
    x.args = u"[\"file://" + text::utf8ToUtf16(path.string()) + u"\"";
    return x;
  }();
  return f;
}

void setPeak(benchmark::State& state, std::uintmax_t size) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // On Linux ru_maxrss is in KiB. It is the peak of the whole process and never falls, so the
  // benchmark that runs second reports at least the first one's peak; filter for one to measure it
  // alone.
  state.counters["peak_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_readAsText(benchmark::State& state) {
  Fixture& f = fixture();
  std::u16string args = f.args + u",\"UTF-8\"]";
  for (auto _ : state) fileService.exec(u"B1", u"readAsText", args, nullptr);
  if (g_lastStatement < f.size) state.SkipWithError("no statement");
  setPeak(state, f.size);
}
BENCHMARK(BM_readAsText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_readAsDataURL(benchmark::State& state) {
  Fixture& f = fixture();
  std::u16string args = f.args + u"]";
  for (auto _ : state) fileService.exec(u"B2", u"readAsDataURL", args, nullptr);
  // Base64 makes 4 characters of 3 bytes, so a statement shorter than the file cannot hold its
  // whole content.
  if (g_lastStatement < f.size) state.SkipWithError("no statement");
  setPeak(state, f.size);
}
BENCHMARK(BM_readAsDataURL)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Fixture has no destructor that deletes the folder, so it is removed here, after the last
  // benchmark.
  std::filesystem::remove_all(fixture().home);
  return 0;
}
