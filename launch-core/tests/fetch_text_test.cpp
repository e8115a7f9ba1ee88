#include "loaders/fetch_text.hpp"

#include <gtest/gtest.h>

#include "testing/service_server.hpp"

namespace launch_core {
namespace {

using testing::FakeResponse;

TEST(FetchText, TheBodyAsItCameOrNetwork) {
  auto& server = testing::service_server();
  server.reset();
  const std::string body("<metadata>\xff\0</metadata>", 23);
  server.route("GET", "/text", FakeResponse{.body = body});
  server.route("GET", "/gone", FakeResponse{.status = 404, .body = "<latest>1</latest>"});
  server.route("GET", "/moved", FakeResponse{.status = 399, .body = "kept"});

  auto text = fetch_text(server.url("/text"));
  ASSERT_TRUE(text) << text.error().diagnostic();
  EXPECT_EQ(*text, body);
  EXPECT_EQ(fetch_text(server.url("/moved")), "kept");
  for (const auto* path : {"/gone", "/missing"}) {
    auto failed = fetch_text(server.url(path));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(std::holds_alternative<core_error::Network>(failed.error())) << failed.error().diagnostic();
  }
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().method, "GET");
  EXPECT_EQ(requests.front().header("User-Agent"), "tallowmere/0.1.2");
}

}  // namespace
}  // namespace launch_core
