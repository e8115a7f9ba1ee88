// The strict JSON layer against a plain nlohmann parse of the same bytes.
// Run a release build: build/bench/bench/json_bench [--benchmark_filter=...]
// THORNVALE_FIXTURES names the folder of real documents (default: the configured one).

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

#include "json/json.hpp"
#include "version_json.hpp"

namespace {

using namespace launch_core;

// The largest real version file.
constexpr const char* version_file = "mojang-version-26.2.json";

// Reads the whole file as bytes, from the build's default folder when THORNVALE_FIXTURES is unset
// or empty. A missing file yields an empty string, which require() reports.
std::string real_document(const char* name) {
  const char* env = std::getenv("THORNVALE_FIXTURES");
  const std::filesystem::path dir = env && *env ? env : THORNVALE_FIXTURES_DEFAULT;
  std::ifstream in(dir / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const std::string& version_bytes() {
  // Read once, on first use, and shared by the four version benchmarks.
  static const std::string bytes = real_document(version_file);
  return bytes;
}

// The installer's asset index, described here only to measure it.
struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
};
struct AssetIndexJson {
  std::unordered_map<std::string, AssetObject> objects;
};

}  // namespace

template <>
struct launch_core::json::Record<AssetObject> {
  static constexpr std::string_view name = "AssetObject";
  static constexpr auto fields =
      std::tuple{required("hash", &AssetObject::hash), required("size", &AssetObject::size)};
};

template <>
struct launch_core::json::Record<AssetIndexJson> {
  static constexpr std::string_view name = "AssetIndexJson";
  static constexpr auto fields = std::tuple{required("objects", &AssetIndexJson::objects)};
};

namespace {

// 4,000 objects shaped like Mojang's: a path, a 40-digit SHA-1 and a size.
const std::string& asset_index_bytes() {
  // Built once by an immediately invoked lambda. Entry i lies in folder s{i % 37}, its hash is i *
  // 2654435761 in wrapping 32-bit unsigned arithmetic padded to 40 hex digits, and its size is
  // 1000 + 13i: for i = 2, folder s2 and size 1026.
  static const std::string bytes = [] {
    std::string text = "{\"objects\": {";
    for (int i = 0; i < 4000; ++i) {
      // format_to appends straight to text, with no temporary string per entry.
      fmt::format_to(std::back_inserter(text),
                     R"({}"minecraft/sounds/block/s{}/{}.ogg": {{"hash": "{:040x}", "size": {}}})",
                     i ? ", " : "", i % 37, i, static_cast<unsigned>(i) * 2654435761u, 1000 + i * 13);
    }
    return text + "}}";
  }();
  return bytes;
}

bool require(benchmark::State& state, const std::string& bytes) {
  // Only the version file can be missing, which is why the message always names it. The asset
  // index is generated in memory and needs no check.
  if (!bytes.empty()) return true;
  state.SkipWithError(fmt::format("{} not found (set THORNVALE_FIXTURES)", version_file).c_str());
  return false;
}

void VersionRead_Strict(benchmark::State& state) {
  const auto& bytes = version_bytes();
  if (!require(state, bytes)) return;
  // DoNotOptimize keeps the result, so the parse is not dropped.
  for (auto _ : state) benchmark::DoNotOptimize(parse_version_json(bytes));
  // Bytes processed is the input size, so the strict and plain rows compare as throughput over the
  // same bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void VersionRead_PlainParse(benchmark::State& state) {
  const auto& bytes = version_bytes();
  if (!require(state, bytes)) return;
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void VersionWrite_Strict(benchmark::State& state) {
  const auto& bytes = version_bytes();
  if (!require(state, bytes)) return;
  // Parsing is done once, outside the loop, so only writing is timed. This relies on
  // parse_version_json succeeding on this file.
  const VersionJson version = *parse_version_json(bytes);
  for (auto _ : state) {
    // A new string each iteration, so every write also pays for growing its buffer.
    std::string out;
    write_version_json(version, out);
    benchmark::DoNotOptimize(out);
  }
  // The rate is computed from the input file's size, not from the size of the written output.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void VersionWrite_PlainDump(benchmark::State& state) {
  const auto& bytes = version_bytes();
  if (!require(state, bytes)) return;
  const nlohmann::json version = nlohmann::json::parse(bytes);
  // dump(2) writes with two-space indentation.
  for (auto _ : state) benchmark::DoNotOptimize(version.dump(2));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void AssetIndexRead_Strict(benchmark::State& state) {
  const auto& bytes = asset_index_bytes();
  // Reads into the typed struct through the strict layer. The next benchmark builds nlohmann's
  // untyped tree from the same bytes.
  for (auto _ : state) benchmark::DoNotOptimize(json::read<AssetIndexJson>(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void AssetIndexRead_PlainParse(benchmark::State& state) {
  const auto& bytes = asset_index_bytes();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(VersionRead_Strict);
BENCHMARK(VersionRead_PlainParse);
BENCHMARK(VersionWrite_Strict);
BENCHMARK(VersionWrite_PlainDump);
BENCHMARK(AssetIndexRead_Strict);
BENCHMARK(AssetIndexRead_PlainParse);

}  // namespace

BENCHMARK_MAIN();
