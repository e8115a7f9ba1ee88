/*
 * Tests fetch_text, which returns a response body byte for byte. A 404 with a body, an unrouted
 * path and each unfollowed answer all fail with a Network error. Both tests reset the shared
 * service server first.
 */
#include "loaders/fetch_text.hpp"

#include <gtest/gtest.h>

#include "testing/service_server.hpp"
#include "unfollowed_answers.hpp"

namespace launch_core {
namespace {

using testing::FakeResponse;

TEST(FetchText, TheBodyAsItCameOrNetwork) {
  auto& server = testing::service_server();
  server.reset();
  // The length of 23 is given explicitly so the NUL byte is kept; with the 0xff byte, this shows
  // the body comes back undecoded.
  const std::string body("<metadata>\xff\0</metadata>", 23);
  server.route("GET", "/text", FakeResponse{.body = body});
  server.route("GET", "/gone", FakeResponse{.status = 404, .body = "<latest>1</latest>"});

  auto text = fetch_text(server.url("/text"));
  ASSERT_TRUE(text) << text.error().diagnostic();
  EXPECT_EQ(*text, body);
  // "/missing" has no route at all, unlike "/gone", which answers 404 with a body.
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

TEST(FetchText, AnUnfollowedAnswerIsNetwork) {
  auto& server = testing::service_server();
  server.reset();
  const auto url = server.url("/maven-metadata.xml");
  for (const auto& answer : test_answers::unfollowed_answers()) {
    SCOPED_TRACE(answer.status_text);
    server.route("GET", "/maven-metadata.xml", answer.response);

    auto text = fetch_text(url);

    ASSERT_FALSE(text);
    const auto* network = std::get_if<core_error::Network>(&text.error());
    ASSERT_NE(network, nullptr) << text.error().diagnostic();
    // The message is the status text followed directly by the URL.
    EXPECT_EQ(network->source.message, answer.status_text + url);
  }
}

}  // namespace
}  // namespace launch_core
