// The movie duration correction on a 1 GB recording, its movie box after
// the media data as the muxer writes it. The file is sparse, so only the
// pages the correction touches are ever read; page faults per call are
// reported to show that it maps rather than reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mp4_builder.h"
#include "services/capture/movie_duration.h"

namespace {

using namespace tav::capture;
using namespace tav::capture::test;

constexpr std::uint64_t FILE_SIZE = 1ull << 30;

struct Movie {
  std::filesystem::path folder, path;
  Movie(bool moovFirst) {
    char tmpl[] = "/tmp/tavrine-capture-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    folder = tmpl;
    path = folder / "movie.mp4";
    std::string head = ftyp();
    std::string moov = box("moov", mvhd(0, 90000, 1) + trak());
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    std::uint64_t mdatSize = FILE_SIZE - head.size() - moov.size();
    std::string mdatHeader = be(mdatSize, 4) + "mdat";
    std::string front = moovFirst ? head + moov + mdatHeader : head + mdatHeader;
    bool ok = ::pwrite(fd, front.data(), front.size(), 0) == static_cast<ssize_t>(front.size());
    if (!moovFirst)
      ok = ok &&
           ::pwrite(fd, moov.data(), moov.size(), static_cast<off_t>(FILE_SIZE - moov.size())) ==
               static_cast<ssize_t>(moov.size());
    ok = ok && ::ftruncate(fd, static_cast<off_t>(FILE_SIZE)) == 0;
    ::close(fd);
    if (!ok) std::abort();
  }
  ~Movie() { std::filesystem::remove_all(folder); }
};

long faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt + u.ru_majflt;
}

void BM_FixMovieDuration(benchmark::State& state) {
  Movie movie(state.range(0) != 0);
  std::u16string path = movie.path.u16string();
  long before = faults();
  for (auto _ : state) {
    if (fixMovieDuration(path, 100000000) != DURATION_FIXED) state.SkipWithError("not fixed");
  }
  state.counters["faults/call"] = benchmark::Counter(static_cast<double>(faults() - before),
                                                     benchmark::Counter::kAvgIterations);
}
// 0: movie box after 1 GB of media data; 1: movie box first.
BENCHMARK(BM_FixMovieDuration)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
