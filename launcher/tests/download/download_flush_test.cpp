#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/service_server.hpp"
#include "traced_worker.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

const std::string launcher_dir =
    testing::service_prefix(&launch_core::ServiceEndpoints::distribution) + "/static/selbor-launcher/";

struct FlushCase {
  const char* name;
  // The worker's arguments after the data directory; `url` serves the file's bytes.
  std::function<std::vector<std::string>(const std::string& url, const std::string& sha1)> work;
  fs::path destination;  // below the data directory
  bool flushed;
};

// A power cut can leave a new file empty although its rename reached the disk. A file that a later
// run hashes again comes again then, but one kept whatever it holds would stay empty for good: that
// one must be flushed before its rename, and its folder after, as a real download under strace
// shows; a file with a SHA-1 goes without, so that an install of many files stays fast.
TEST(DownloadFlush, OnlyAFileThatNoDigestChecksAgainIsFlushed) {
  const std::string body = "file bytes";
  const std::string sha1 = testing::sha1_of(body);
  const std::vector<FlushCase> cases = {
      {"library without a digest",
       [](const std::string& url, const std::string&) {
         return std::vector<std::string>{"download", url, "minecraft/libraries/a/a-1.jar"};
       },
       "minecraft/libraries/a/a-1.jar", true},
      {"library with a SHA-1",
       [](const std::string& url, const std::string& sha1) {
         return std::vector<std::string>{"download", url, "minecraft/libraries/a/a-1.jar", sha1};
       },
       "minecraft/libraries/a/a-1.jar", false},
      {"manifest file without a SHA-1",
       [](const std::string&, const std::string&) {
         return std::vector<std::string>{"sync", "mods/a.jar"};
       },
       "instance/mods/a.jar", true},
      {"manifest file with a SHA-1",
       [](const std::string&, const std::string& sha1) {
         return std::vector<std::string>{"sync", "mods/a.jar,sha1=" + sha1};
       },
       "instance/mods/a.jar", false},
      {"if-missing manifest file with a SHA-1",
       [](const std::string&, const std::string& sha1) {
         return std::vector<std::string>{"sync", "mods/a.jar,sha1=" + sha1 + ",if-missing"};
       },
       "instance/mods/a.jar", true},
  };
  auto& server = testing::service_server();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    server.route("GET", "/file", testing::FakeResponse{.body = body});
    server.route("GET", launcher_dir + "mods/a.jar", testing::FakeResponse{.body = body});
    testing::ScratchDir scratch;
    const fs::path data = fs::canonical(scratch.path()) / "data";
    auto args = c.work(server.url("/file"), sha1);
    args.insert(args.begin() + 1, data);

    const auto traced = trace_worker(scratch.path(), args);

    if (traced.unavailable) GTEST_SKIP() << *traced.unavailable;
    ASSERT_EQ(traced.exit_status, 0) << traced.complaints;
    const fs::path destination = data / c.destination;
    ASSERT_EQ(testing::read_file(destination), body);
    const auto placed = placement(traced, destination);
    ASSERT_TRUE(placed) << traced.text;
    EXPECT_EQ(placed->file_flushed, c.flushed) << "the file, before its rename:\n" << traced.text;
    EXPECT_EQ(placed->folder_flushed, c.flushed) << "the folder, after the rename:\n" << traced.text;
  }
}

}  // namespace
}  // namespace launcher
