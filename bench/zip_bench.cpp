// Native extraction of a 10 MiB jar against `unzip -o` of the same jar, in the same run.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "natives.hpp"

namespace {

namespace fs = std::filesystem;

// Scratch directory made by main with mkdtemp; it holds the content tree, the jar and both
// extraction targets, and is removed at exit.
fs::path g_work;

// Bytes about as compressible as machine code (about 2:1): a third repeat something shortly before.
std::string library_bytes(std::size_t size, unsigned seed) {
  // Literal bytes come from a geometric distribution with p = 0.01, which is mostly small values
  // with a mean near 99.
  std::mt19937 random(seed);
  std::geometric_distribution<int> skewed(0.01);
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    // After the first 1024 bytes, one step in three copies 4 to 15 bytes from 64 to 1023 bytes
    // back; back stays under 1024, so the index never goes below zero.
    if (bytes.size() > 1024 && random() % 3 == 0) {
      std::size_t back = 64 + random() % 960;
      std::size_t length = 4 + random() % 12;
      for (std::size_t i = 0; i < length; ++i) bytes += bytes[bytes.size() - back];
    } else {
      bytes += static_cast<char>(skewed(random));
    }
  }
  // A copy can overshoot `size` by up to 15 bytes, so the string is cut back.
  bytes.resize(size);
  return bytes;
}

bool make_jar() {
  const fs::path content = g_work / "content";
  fs::create_directories(content / "META-INF");
  fs::create_directories(content / "macos/arm64/org/lwjgl");
  std::ofstream(content / "META-INF/MANIFEST.MF") << "Manifest-Version: 1.0\n";
  const char* names[] = {"liblwjgl.dylib", "libglfw.dylib", "libopenal.dylib", "liblwjgl_opengl.dylib",
                         "liblwjgl_stb.dylib"};
  unsigned seed = 1;
  // A new seed for each library gives five distinct files.
  for (const char* name : names)
    std::ofstream(content / "macos/arm64/org/lwjgl" / name, std::ios::binary)
        << library_bytes(23 << 18, seed++);
  std::string command =
      "cd '" + content.string() + "' && 7z a -tzip -mm=Deflate -mx=5 ../natives.jar . >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

void BM_ExtractNatives(benchmark::State& state) {
  const fs::path jar = g_work / "natives.jar";
  const fs::path target = g_work / "ours";
  for (auto _ : state) {
    // Every iteration extracts into the same target, so all runs after the first overwrite
    // existing files, as unzip -o does.
    auto result = launch_core::extract_natives(jar, target, {});
    if (!result) {
      state.SkipWithError(result.error().message().c_str());
      break;
    }
  }
  // Throughput is counted in compressed jar bytes, the same measure for both benchmarks.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(jar)));
}

void BM_UnzipOverwrite(benchmark::State& state) {
  const std::string command = "unzip -o -q '" + (g_work / "natives.jar").string() + "' -d '" +
                              (g_work / "unzip").string() + "' >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("unzip failed (is unzip installed?)");
      break;
    }
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * fs::file_size(g_work / "natives.jar")));
}

// Wall-clock time, because unzip's work happens in a child process and would not show in this
// process's CPU time.
BENCHMARK(BM_ExtractNatives)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipOverwrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (fs::temp_directory_path() / "thornvale-zip-bench-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why the string's own buffer is passed; on
  // failure nothing has been created.
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_work = pattern;
  if (!make_jar()) {
    std::fprintf(stderr, "zip_bench: 7z could not build the jar\n");
    fs::remove_all(g_work);
    return 1;
  }
  std::fprintf(stderr, "zip_bench: jar of %ju bytes\n",
               static_cast<std::uintmax_t>(fs::file_size(g_work / "natives.jar")));
  // The benchmark library parses its flags only after the jar exists.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g_work);
  return 0;
}
