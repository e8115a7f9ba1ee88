/*
 * Checks that the launcher's shared HTTP client carries the expected user agent and timeouts, and
 * that this user agent actually reaches a server.
 */
#include "app_http_client.hpp"

#include <gtest/gtest.h>

#include "testing/fake_https_server.hpp"

namespace launcher {
namespace {

using namespace std::chrono_literals;

TEST(AppHttpClient, CarriesTheLauncherSettings) {
  testing::FakeHttpsServer server;
  auto client = app_http_client();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->options(),
            (launch_core::http::ClientOptions{
                .user_agent = "ThornvaleLauncher/1.1.0", .connect_timeout = 15s, .request_timeout = 600s}));

  // A real request to the fake server shows the user agent is sent on the wire, not only kept in
  // the options.
  ASSERT_TRUE(client->send({.url = server.url("/manifest.json")}));
  EXPECT_EQ(server.requests().at(0).header("User-Agent"), "ThornvaleLauncher/1.1.0");
}

}  // namespace
}  // namespace launcher
