#include "io/core_timeouts.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>

#include "io/download_all.hpp"
#include "io/fetch.hpp"
#include "loaders/fetch_text.hpp"
#include "testing/connect_proxy.hpp"
#include "testing/fake_https_server.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/silent_server.hpp"

namespace launch_core {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

// The core's bounds shortened to what a test can wait for, the file-transfer floor at a byte a
// second; each stalled server below outlasts them by far, and ends by itself long before ctest
// would give up.
class CoreTimeoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_core_timeouts_for_tests({.connect = 500ms, .idle = 1s, .document = 1s});
    http::set_file_transfer_floor_for_tests({.bytes_per_second = 1, .window = 1s});
  }
  void TearDown() override {
    set_core_timeouts_for_tests({});
    http::set_file_transfer_floor_for_tests({});
  }

  // The Network error of a failed result, with curl's text for a time-out in its message.
  template <class T>
  static void expect_timed_out(const CoreResult<T>& result) {
    ASSERT_FALSE(result);
    const auto* network = std::get_if<core_error::Network>(&result.error());
    ASSERT_NE(network, nullptr) << result.error().diagnostic();
    EXPECT_NE(network->source.message.find(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)), std::string::npos)
        << network->source.message;
  }

  static CoreResult<void> download(const std::string& url, const std::filesystem::path& path) {
    const std::array tasks{DownloadTask{download_check::IfMissing{}, url, path, "file"}};
    return download_all(tasks, ignore_install_event);
  }

  testing::ScratchDir scratch;
};

// A server that takes the connection and never answers the TLS handshake.
TEST_F(CoreTimeoutsTest, HandshakeThatNeverCompletesIsCutByTheConnectBound) {
  testing::SilentServer server;
  expect_timed_out(fetch_text(server.url("/meta.xml")));
  expect_timed_out(download(server.url("/installer.jar"), scratch / "installer.jar"));
  EXPECT_EQ(server.connections(), 2);
  EXPECT_FALSE(std::filesystem::exists(scratch / "installer.jar"));
}

// A document that keeps coming a byte at a time never trips the idle bound, so only a bound on the
// whole exchange ends it. Every document fetch goes through fetch_body: loader lists, metadata,
// the version manifest and version files.
TEST_F(CoreTimeoutsTest, TricklingDocumentIsCutByTheDocumentBound) {
  testing::FakeHttpsServer server;
  server.route("GET", "/slow", FakeResponse{.body = std::string(500, ' '), .trickle = 20ms});
  expect_timed_out(fetch_text(server.url("/slow")));
  expect_timed_out(fetch_json(server.url("/slow")));
}

// A file streamed to disk may take longer than any document as long as data keeps coming above the
// floor.
TEST_F(CoreTimeoutsTest, TricklingDownloadThatKeepsMovingCompletes) {
  testing::FakeHttpsServer server;
  const std::string content(40, 'x');
  server.route("GET", "/file.jar", FakeResponse{.body = content, .trickle = 50ms});
  auto done = download(server.url("/file.jar"), scratch / "file.jar");
  ASSERT_TRUE(done) << done.error().diagnostic();
  EXPECT_EQ(testing::read_file(scratch / "file.jar"), content);
}

// The floor ends a download whose body never comes after its head: the response is in hand, so it
// is a failed read of the file, and nothing of it is kept.
TEST_F(CoreTimeoutsTest, DownloadThatStopsMovingIsCutByTheFloor) {
  testing::FakeHttpsServer server;
  server.route("GET", "/file.jar", FakeResponse{.body = "xy", .trickle = 10s});
  auto result = download(server.url("/file.jar"), scratch / "file.jar");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(),
            fmt::format("io error: {}", curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// Behind a proxy, the tunnel being up is no response yet: a server that never completes its
// handshake is a missing response, and a body that never comes after the server's head is a failed
// read of the file, as on a direct connection.
TEST_F(CoreTimeoutsTest, BehindAProxyAStallIsJudgedAsOnADirectConnection) {
  testing::ConnectProxy proxy;
  testing::SilentServer silent;
  testing::FakeHttpsServer server;
  server.route("GET", "/file.jar", FakeResponse{.body = "xy", .trickle = 10s});
  const testing::ScopedEnvironment environment(testing::proxy_settings({{"https_proxy", proxy.url()}}));

  expect_timed_out(download(silent.url("/installer.jar"), scratch / "installer.jar"));
  auto stalled = download(server.url("/file.jar"), scratch / "file.jar");
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().message(),
            fmt::format("io error: {}", curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  EXPECT_EQ(proxy.tunnels().size(), 2u);
  EXPECT_EQ(silent.connections(), 1);
}

// A body that keeps trickling in, a byte at a time, is still a stall once it runs below the floor:
// a client jar at a few bytes a second would otherwise never end. Once the body flows, a stall is a
// failed read of it like any other, and leaves nothing behind.
TEST_F(CoreTimeoutsTest, DownloadSlowerThanTheFloorIsCut) {
  http::set_file_transfer_floor_for_tests({.bytes_per_second = 1024, .window = 2s});
  testing::FakeHttpsServer server;
  server.route("GET", "/client.jar", FakeResponse{.body = std::string(2000, 'j'), .trickle = 10ms});
  const std::array tasks{DownloadTask{download_check::Sha1{std::string(40, '0')}, server.url("/client.jar"),
                                      scratch / "client.jar", "client"}};

  auto result = download_all(tasks, ignore_install_event);

  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<core_error::Io>(result.error())) << result.error().diagnostic();
  EXPECT_EQ(result.error().message(),
            fmt::format("io error: {}", curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

}  // namespace
}  // namespace launch_core
