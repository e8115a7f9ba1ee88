// The start-up sweep of temporary files over a tree shaped like an installed game's core folders
// (4,096 asset objects in 256 folders, 400 libraries six folders deep, a few versions), with no
// leftover in it, as at nearly every start. The tree stays in /tmp between runs and is read from
// the page cache. The machine is shared: run with --benchmark_enable_random_interleaving=true and
// compare the "min" rows.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "installed_tree.hpp"
#include "io/leftover_temporaries.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& installed_tree() {
  static const fs::path root = [] {
    const fs::path tree = "/tmp/thornvale-sweep-bench/minecraft";
    bench::make_installed_tree(tree, {.asset_objects = 4096, .libraries = 400, .versions = 5});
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
