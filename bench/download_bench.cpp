// download_all of 3,000 files of 1-64 KiB from a loopback HTTPS server, against the curl command
// fetching the same list sequentially in one process (connection reuse on), and a warm run where
// every file is already in place against hashing those files. Files live in /tmp. The machine is
// shared: run with --benchmark_enable_random_interleaving=true and compare the "min" rows.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/download_all.hpp"
#include "io/hash.hpp"
#include "testing/fake_https_server.hpp"

namespace {

namespace fs = std::filesystem;

// Number of generated files. Each benchmark reports its items processed as iterations times this
// number, and that matches the task list because Setup builds exactly this many tasks.
constexpr int kFiles = 3000;
// Setup wipes this folder and creates it again. Downloads go under ours/ and curl's copies under
// curl/, so neither cold run ever finds the other's files.
const fs::path kRoot = "/tmp/thornvale-download-bench";

// Setup uses this hex digest both as the expected checksum and as the object's name, so a route's
// body and its path always agree.
std::string sha1_of(const std::string& data) {
  launch_core::Sha1 hash;
  hash.update(data);
  return hash.hex_digest();
}

// The server with every file as a route, and the task list laid out like asset objects.
struct Setup {
  testing::FakeHttpsServer server;
  std::vector<launch_core::DownloadTask> tasks;
  // The constructor writes one url line and one output line here for each file, so a single curl
  // process fetches the whole list.
  fs::path curl_config = kRoot / "curl.cfg";

  Setup() {
    fs::remove_all(kRoot);
    fs::create_directories(kRoot);
    // The fixed seed gives the same sizes, contents and hashes on every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> size(1024, 64 * 1024);
    std::ofstream config(curl_config);
    for (int i = 0; i < kFiles; ++i) {
      std::string data(static_cast<size_t>(size(random)), '\0');
      // Each byte takes the low 8 bits of one engine draw.
      for (auto& c : data) c = static_cast<char>(random());
      const std::string sha1 = sha1_of(data);
      // The route uses the first two hex digits of the hash as a folder: a hash starting with ab
      // gives /objects/ab/ab....
      const std::string path = "/objects/" + sha1.substr(0, 2) + "/" + sha1;
      // The data is moved only after its hash has been taken, and it is not used again.
      server.route("GET", path, testing::FakeResponse{.body = std::move(data)});
      // substr(1) drops the leading slash. Appending an absolute path to kRoot / "ours" would
      // replace that prefix instead of extending it.
      tasks.push_back({launch_core::download_check::Sha1{sha1}, server.url(path),
                       kRoot / "ours" / path.substr(1), "asset " + sha1});
      // The curl command passes --create-dirs, which makes curl create the objects/xx folders
      // named here.
      config << "url = \"" << server.url(path) << "\"\noutput = \""
             << (kRoot / "curl" / path.substr(1)).string() << "\"\n";
    }
  }
};

// Returns user plus system CPU of waited-for children, in seconds. The two microsecond fields are
// summed before dividing: 600000 plus 500000 adds 1.1 s to the whole seconds.
double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// This function-local static builds the files and the server on the first call, outside any timed
// loop, and every benchmark shares them.
Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_download_all_cold(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    // The previous iteration's files are removed outside the timed part, so every timed run
    // downloads all files from scratch.
    state.PauseTiming();
    fs::remove_all(kRoot / "ours");
    state.ResumeTiming();
    if (!launch_core::download_all(s.tasks, launch_core::ignore_install_event))
      state.SkipWithError("download failed");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_curl_command_cold(benchmark::State& state) {
  auto& s = setup();
  // SSL_CERT_FILE must be set, and it names the CA file curl uses to verify the loopback server.
  const std::string command = "curl --silent --show-error --fail --create-dirs --cacert " +
                              std::string(std::getenv("SSL_CERT_FILE")) + " --config " +
                              s.curl_config.string();
  // Child CPU time accumulates over the whole process, so the counter uses the difference across
  // the loop, divided per iteration: 2.5 s over 5 iterations gives 500 ms.
  const double cpu_before = children_cpu_seconds();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(kRoot / "curl");
    state.ResumeTiming();
    const int status = std::system(command.c_str());
    // Only a normal exit with code 0 counts as success. With --fail, curl also exits nonzero on
    // HTTP errors.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
  }
  state.counters["curl_cpu_ms"] =
      (children_cpu_seconds() - cpu_before) * 1000 / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_download_all_warm(benchmark::State& state) {
  auto& s = setup();
  // This untimed first call puts every file in place, so each timed call runs against a complete
  // folder.
  if (!launch_core::download_all(s.tasks, launch_core::ignore_install_event))
    state.SkipWithError("download failed");
  for (auto _ : state) {
    if (!launch_core::download_all(s.tasks, launch_core::ignore_install_event))
      state.SkipWithError("download failed");
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_sha1_of_every_file(benchmark::State& state) {
  auto& s = setup();
  // This untimed download makes sure every task.path exists before sha1_file reads it.
  if (!launch_core::download_all(s.tasks, launch_core::ignore_install_event))
    state.SkipWithError("download failed");
  for (auto _ : state) {
    for (const auto& task : s.tasks) benchmark::DoNotOptimize(launch_core::sha1_file(task.path));
  }
  state.SetItemsProcessed(state.iterations() * kFiles);
}

// The machine is shared, so the least disturbed repetition is the fairest comparison.
double fastest(const std::vector<double>& v) {
  // Needs at least one value. The library passes one result per repetition, six here.
  return *std::min_element(v.begin(), v.end());
}

}  // namespace

// Wall time is used so that work done outside the benchmark thread counts. There are five
// iterations in each of six repetitions.
BENCHMARK(BM_download_all_cold)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(6)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_curl_command_cold)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(6)
    ->ComputeStatistics("min", fastest);
// Warm runs are cheaper, so they take ten iterations per repetition.
BENCHMARK(BM_download_all_warm)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(6)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_sha1_of_every_file)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(6)
    ->ComputeStatistics("min", fastest);

BENCHMARK_MAIN();
