// Reading the real Forge maven-metadata.xml (about 155 KiB, 4,510 versions) by the RE2 patterns,
// against a plain search for the same tags, and choosing a build among its versions.
// Run a release build: build/bench/bench/loader_bench [--benchmark_filter=...]
// THORNVALE_FIXTURES names the folder of real documents (default: the configured one).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "loaders/forge_versions.hpp"
#include "loaders/maven_metadata.hpp"

namespace {

using namespace launch_core;

const std::string& forge_metadata() {
  static const std::string bytes = [] {
    const char* env = std::getenv("THORNVALE_FIXTURES");
    const std::filesystem::path dir = env && *env ? env : THORNVALE_FIXTURES_DEFAULT;
    std::ifstream in(dir / "forge-maven-metadata.xml", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }();
  return bytes;
}

void BM_ParseMavenMetadata(benchmark::State& state) {
  const auto& text = forge_metadata();
  for (auto _ : state) {
    auto metadata = parse_maven_metadata(text);
    if (!metadata) state.SkipWithError("the Forge metadata did not parse");
    benchmark::DoNotOptimize(metadata);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseMavenMetadata);

// The floor: the same elements found with std::string_view::find, no pattern engine.
void BM_PlainTagSearch(benchmark::State& state) {
  const std::string_view text = forge_metadata();
  constexpr std::string_view open = "<version>";
  constexpr std::string_view close = "</version>";
  for (auto _ : state) {
    std::vector<std::string> versions;
    for (auto start = text.find(open); start != std::string_view::npos; start = text.find(open, start)) {
      start += open.size();
      const auto end = text.find(close, start);
      if (end == std::string_view::npos) break;
      versions.emplace_back(text.substr(start, end - start));
      start = end + close.size();
    }
    benchmark::DoNotOptimize(versions);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlainTagSearch);

void BM_PickForgeVersion(benchmark::State& state) {
  const auto metadata = parse_maven_metadata(forge_metadata());
  if (!metadata) {
    state.SkipWithError("the Forge metadata did not parse");
    return;
  }
  for (auto _ : state) {
    auto picked = pick_forge_version(metadata->versions, "1.12.2");
    benchmark::DoNotOptimize(picked);
  }
}
BENCHMARK(BM_PickForgeVersion);

}  // namespace

BENCHMARK_MAIN();
