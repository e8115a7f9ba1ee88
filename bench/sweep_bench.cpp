// The start-up sweep of temporary files over a tree shaped like an installed game's core folders
// (4,096 asset objects in 256 folders, 400 libraries six folders deep, a few versions), with no
// leftover in it, as at nearly every start. The tree stays in /tmp between runs and is read from
// the page cache. The machine is shared: run with --benchmark_enable_random_interleaving=true and
// compare the "min" rows.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "io/leftover_temporaries.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& installed_tree() {
  static const fs::path root = [] {
    const fs::path tree = "/tmp/thornvale-sweep-bench/minecraft";
    if (fs::exists(tree / "complete")) return tree;
    fs::remove_all(tree);
    const auto touch = [](const fs::path& file) {
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "x";
    };
    for (int i = 0; i < 4096; ++i) touch(tree / fmt::format("assets/objects/{:02x}/{:040x}", i % 256, i));
    for (int i = 0; i < 400; ++i) {
      touch(tree /
            fmt::format("libraries/org/group{}/artifact{}/1.{}/artifact{}-1.{}.jar", i % 40, i, i, i, i));
    }
    for (int i = 0; i < 5; ++i) touch(tree / fmt::format("versions/1.2{}/1.2{}.json", i, i));
    touch(tree / "complete");
    return tree;
  }();
  return root;
}

void BM_sweep_installed_tree(benchmark::State& state) {
  const fs::path& tree = installed_tree();
  for (auto _ : state) launch_core::remove_leftover_temporaries(tree, launch_core::SweepDepth::Tree);
}

}  // namespace

BENCHMARK(BM_sweep_installed_tree)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
