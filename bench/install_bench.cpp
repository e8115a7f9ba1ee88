// A warm install_version of a version with 4,000 asset objects (every file present and valid)
// against `openssl dgst -sha1` of the same files, in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "installer.hpp"
#include "io/hash.hpp"

// Passed to posix_spawnp so that openssl inherits this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using launch_core::VersionJson;

// Number of object files make_tree writes. g_files also holds the index, one file more.
constexpr int kObjects = 4000;

// main sets g_work with mkdtemp, and make_tree then fills g_version and g_files. Both must happen
// before any benchmark runs.
fs::path g_work;
VersionJson g_version;
std::vector<std::string> g_files;  // the index and every object, as openssl is given them

// Object sizes drawn like those of a real asset index (mostly sounds and textures): median about
// 9 KiB, one in ten above 120 KiB, none above 10 MiB.
std::size_t object_size(std::mt19937_64& random) {
  // This is log-normal with a median of exp(log 9000) = 9000 bytes and sigma 2.06. Each draw is
  // clamped to between 200 bytes and 10 MiB.
  std::lognormal_distribution<double> size(std::log(9000.0), 2.06);
  return static_cast<std::size_t>(std::clamp(size(random), 200.0, 10.0 * 1024 * 1024));
}

std::string random_bytes(std::mt19937_64& random, std::size_t size) {
  std::string bytes(size, '\0');
  // Each engine draw fills eight bytes, and the last copy is cut to what remains: a size of 13
  // copies 8 bytes, then 5.
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
  }
  return bytes;
}

std::string sha1_of(std::string_view data) {
  launch_core::Sha1 hash;
  hash.update(data);
  return hash.hex_digest();
}

void write(const fs::path& path, std::string_view data) {
  // Missing parent folders are created first. The stream is a temporary, so the file is closed at
  // the end of the statement.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Lays out the version tree as a finished install leaves it.
std::uintmax_t make_tree() {
  const fs::path root = g_work / "minecraft";
  // The fixed seed keeps every size, content and hash the same across runs.
  std::mt19937_64 random(2024);
  std::string index = R"({"objects": {)";
  std::uintmax_t total = 0;
  for (int i = 0; i < kObjects; ++i) {
    const std::string data = random_bytes(random, object_size(random));
    const std::string hash = sha1_of(data);
    // Objects are laid out as assets/objects/<first two hex digits of the hash>/<hash>.
    const fs::path file = root / "assets/objects" / hash.substr(0, 2) / hash;
    write(file, data);
    g_files.push_back(file.string());
    total += data.size();
    // Entry i maps a path ending in the four-digit i (e.g. 0012.ogg) to the object's hash and
    // size. Only the first entry has no leading comma, and the doubled braces are literal braces
    // for fmt.
    index += fmt::format(R"({}"minecraft/sounds/bench/{:04}.ogg": {{"hash": "{}", "size": {}}})",
                         i ? ", " : "", i, hash, data.size());
  }
  // Closes the objects map and then the outer object.
  index += "}}";
  const fs::path index_file = root / "assets/indexes/bench.json";
  write(index_file, index);
  // The index goes first, so openssl hashes it together with the objects.
  g_files.insert(g_files.begin(), index_file.string());
  g_version.id = "bench";
  // The index's SHA-1 and size describe the bytes just written, and total is the sum of the object
  // sizes. The URL points at port 9 on loopback, not at an outside service.
  g_version.assetIndex = launch_core::AssetIndex{"bench", sha1_of(index), index.size(), total,
                                                 "https://127.0.0.1:9/never-requested.json"};
  // Total bytes on disk, objects plus the index, for main's report.
  return total + index.size();
}

void BM_InstallVersionWarm(benchmark::State& state) {
  const fs::path root = g_work / "minecraft";
  std::size_t fetched = 0;
  const launch_core::InstallCallback count = [&](launch_core::InstallEvent event) {
    // A bool adds 0 or 1, so fetched counts every event that is not Skipped.
    fetched += !std::holds_alternative<launch_core::install_event::Skipped>(event);
  };
  for (auto _ : state) {
    auto result = launch_core::install_version(g_version, root, count);
    // An iteration fails on an error result, or if any event other than Skipped was seen. fetched
    // is never reset, so the break ends the loop after the first failure.
    if (!result || fetched != 0) {
      state.SkipWithError(result ? "a file was not in place" : result.error().message().c_str());
      break;
    }
  }
}

void BM_OpensslDgstSha1(benchmark::State& state) {
  // posix_spawnp takes non-const char pointers, hence the casts. file.data() points into g_files,
  // which must stay unchanged while argv is in use.
  std::vector<char*> argv = {const_cast<char*>("openssl"), const_cast<char*>("dgst"),
                             const_cast<char*>("-sha1")};
  for (auto& file : g_files) argv.push_back(file.data());
  // The argument list must end with a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptor 1 (stdout) opens on /dev/null, so the digest lines are not printed,
  // while stderr stays visible.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    int status = 0;
    // The checks short-circuit: a failed spawn skips waitpid, and only a normal exit with status 0
    // passes.
    if (posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("openssl dgst failed (is openssl installed?)");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

// Wall time is used because openssl runs in a child process.
BENCHMARK(BM_InstallVersionWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpensslDgstSha1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp rewrites the trailing XXXXXX in place, so pattern then holds the created folder's
  // name.
  std::string pattern = (fs::temp_directory_path() / "thornvale-install-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  g_work = pattern;
  // The tree is built before benchmark::Initialize, so it is made even when a filter selects no
  // benchmark.
  const std::uintmax_t bytes = make_tree();
  std::fprintf(stderr, "install_bench: %d asset objects, %ju bytes in all\n", kObjects, bytes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(g_work);
  return 0;
}
