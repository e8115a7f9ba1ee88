// The core's downloads and documents behind an HTTPS proxy: the server's own status decides, as on
// a direct connection.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "io/download_all.hpp"
#include "io/fetch.hpp"
#include "testing/connect_proxy.hpp"
#include "testing/fake_https_server.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"

namespace launch_core {
namespace {

using testing::FakeResponse;

// One IfMissing task with an arbitrary label, and install events ignored, so only the result
// matters.
CoreResult<void> download(const std::string& url, const std::filesystem::path& path) {
  const std::array tasks{DownloadTask{download_check::IfMissing{}, url, path, "library"}};
  return download_all(tasks, ignore_install_event);
}

TEST(BehindAProxy, DownloadsAndDocumentsSeeTheServersStatus) {
  testing::ConnectProxy proxy;
  testing::FakeHttpsServer server;
  testing::ScratchDir scratch;
  server.route("GET", "/lib.jar", FakeResponse{.body = "library bytes"});
  // Both 404 bodies look usable, and the JSON one even has an id, so only the status can make
  // these requests fail.
  server.route("GET", "/gone.jar", FakeResponse{.status = 404, .body = "<html>not found</html>"});
  server.route("GET", "/1.21.json",
               FakeResponse{.body = R"({"id": "1.21", "mainClass": "M", "libraries": []})"});
  server.route("GET", "/gone.json", FakeResponse{.status = 404, .body = R"({"id": "error page"})"});
  // The proxy variables hold for the rest of the test and are restored when environment goes out
  // of scope.
  const testing::ScopedEnvironment environment(testing::proxy_settings({{"https_proxy", proxy.url()}}));

  auto file = download(server.url("/lib.jar"), scratch / "lib.jar");
  ASSERT_TRUE(file) << file.error().diagnostic();
  EXPECT_EQ(testing::read_file(scratch / "lib.jar"), "library bytes");
  auto version = fetch_json(server.url("/1.21.json"));
  ASSERT_TRUE(version) << version.error().diagnostic();
  EXPECT_EQ(version->id, "1.21");

  auto missing_file = download(server.url("/gone.jar"), scratch / "gone.jar");
  ASSERT_FALSE(missing_file);
  EXPECT_EQ(missing_file.error().diagnostic(),
            CoreError(core_error::Network{{"HTTP status 404 Not Found for " + server.url("/gone.jar")}})
                .diagnostic());
  // A refused download leaves no file behind, not even a partial one.
  EXPECT_FALSE(std::filesystem::exists(scratch / "gone.jar"));
  auto missing_document = fetch_json(server.url("/gone.json"));
  ASSERT_FALSE(missing_document);
  EXPECT_EQ(missing_document.error().diagnostic(),
            CoreError(core_error::Network{{"HTTP status 404 Not Found for " + server.url("/gone.json")}})
                .diagnostic());

  // Four requests give four tunnels, one per exchange, whether it succeeded or failed.
  EXPECT_EQ(proxy.tunnels().size(), 4u) << "every exchange went through the proxy";
  // Each request reached the server through its tunnel, so each 404 is the server's answer and not
  // the proxy's.
  EXPECT_EQ(server.requests().size(), 4u);
}

}  // namespace
}  // namespace launch_core
