// sha1_file on a 1 GiB file against the openssl command hashing the same file, in the same run.
// The file stays in /tmp between runs and is read from the page cache by both. The machine is
// shared: run with --benchmark_enable_random_interleaving=true and compare the "min" rows.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/hash.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kFileSize = 1ull << 30;

const fs::path& big_file() {
  static const fs::path path = [] {
    fs::path file = "/tmp/thornvale-sha1-bench.bin";
    std::error_code ec;
    if (fs::file_size(file, ec) != kFileSize) {
      std::mt19937_64 random(42);
      std::vector<std::uint64_t> block(1 << 17);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      for (std::uintmax_t written = 0; written < kFileSize; written += block.size() * sizeof block[0]) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
      }
      if (!out) throw std::runtime_error("cannot write " + file.string());
    }
    return file;
  }();
  return path;
}

void BM_sha1_file(benchmark::State& state) {
  const auto& file = big_file();
  (void)launch_core::sha1_file(file);  // warms the page cache
  for (auto _ : state) {
    auto digest = launch_core::sha1_file(file);
    if (!digest) state.SkipWithError(digest.error().message().c_str());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

void BM_openssl_dgst(benchmark::State& state) {
  const std::string command = "openssl dgst -sha1 " + big_file().string() + " > /dev/null";
  for (auto _ : state) {
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("openssl dgst failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// The machine is shared, so the least disturbed repetition is the fairest comparison.
double fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

}  // namespace

BENCHMARK(BM_sha1_file)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_openssl_dgst)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
