/*
 * Tests the core's HTTP client settings and fetch_json, which reads a version document with a
 * plain GET. Every way the exchange can fail must surface as a Network error whose source message
 * tells the cause: a 400 to 599 status, a body that is not a version document, an oversized or cut
 * transfer, an unfollowed redirect or 304, and an unreachable host. Each test runs its own
 * FakeHttpsServer.
 */
#include "io/fetch.hpp"

#include <gtest/gtest.h>

#include "io/core_timeouts.hpp"
#include "testing/fake_https_server.hpp"
#include "unfollowed_answers.hpp"

namespace launch_core {
namespace {

using testing::FakeResponse;

// The connect, idle and whole-document timeouts are each 30 seconds.
TEST(CoreHttpClient, OwnUserAgentAndThirtySecondBounds) {
  using namespace std::chrono_literals;
  auto client = http_client();
  ASSERT_TRUE(client);
  EXPECT_EQ(
      client->options(),
      (http::ClientOptions{.user_agent = "tallowmere/0.1.2", .connect_timeout = 30s, .idle_timeout = 30s}));
  EXPECT_EQ(core_timeouts().document, 30s);
  // Files streamed to disk: below 1 KiB/s for a minute is a stall.
  EXPECT_EQ(http::file_transfer_floor(), (http::SpeedFloor{.bytes_per_second = 1024, .window = 60s}));
}

// The smallest document the tests need: an id, a main class and one library.
constexpr std::string_view kVersionDocument =
    R"({"id": "1.21", "mainClass": "net.minecraft.client.main.Main", "libraries": [{"name": "a:b:1"}]})";

TEST(FetchJson, ReadsTheVersionDocumentWithAPlainGet) {
  testing::FakeHttpsServer server;
  server.route("GET", "/v1/packages/1.21.json", FakeResponse{.body = std::string(kVersionDocument)});

  auto version = fetch_json(server.url("/v1/packages/1.21.json"));

  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(version->id, "1.21");
  EXPECT_EQ(version->mainClass, "net.minecraft.client.main.Main");
  ASSERT_EQ(version->libraries.size(), 1u);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].header("User-Agent"), "tallowmere/0.1.2");
  // Fetching this document must send no credentials.
  EXPECT_FALSE(requests[0].header("Authorization"));
}

// Every failure of the exchange, the document's own included, is a Network error.
TEST(FetchJson, EveryFailureIsNetwork) {
  // A valid document that goes on past the ceiling of a document is not read to its end.
  std::string endless(kVersionDocument);
  // Padding with spaces keeps the JSON valid while making it one byte longer than
  // kDocumentCeiling.
  endless.resize(kDocumentCeiling + 1, ' ');
  struct Case {
    const char* what;
    FakeResponse response;
    const char* message_part;
  };
  // Error statuses fail even when the body would decode. The cut transfer expects an empty message
  // part, which matches any message.
  const Case cases[] = {
      {"client error", {.status = 404}, "HTTP status 404 Not Found"},
      {"lowest error status", {.status = 400, .body = std::string(kVersionDocument)}, "HTTP status 400"},
      {"highest error status", {.status = 599, .body = std::string(kVersionDocument)}, "HTTP status 599"},
      {"not JSON", {.body = "<html>maintenance</html>"}, "error decoding response body"},
      {"not a version document", {.body = R"({"id": 1.21})"}, "error decoding response body"},
      {"repeated key", {.body = R"({"id": "a", "id": "b"})"}, "error decoding response body"},
      {"cut transfer", {.body = std::string(kVersionDocument), .abort_after = 10}, ""},
      {"larger than a document", {.body = std::move(endless)}, "error decoding response body: the response"},
  };
  testing::FakeHttpsServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a server with no routes or requests from the case before.
    server.reset();
    server.route("GET", "/version.json", c.response);

    auto version = fetch_json(server.url("/version.json"));

    ASSERT_FALSE(version);
    const auto* network = std::get_if<core_error::Network>(&version.error());
    ASSERT_NE(network, nullptr) << version.error().diagnostic();
    EXPECT_NE(network->source.message.find(c.message_part), std::string::npos) << network->source.message;
  }
}

// A 3xx curl did not follow carries a page about the document, even one that would decode, and a
// 304 carries nothing: neither is the document.
TEST(FetchJson, AnUnfollowedAnswerIsNetwork) {
  testing::FakeHttpsServer server;
  const auto url = server.url("/version.json");
  for (auto answer : test_answers::unfollowed_answers()) {
    SCOPED_TRACE(answer.status_text);
    // A non-empty body is swapped for a decodable document to show it is still refused, while an
    // empty body stays empty.
    if (!answer.response.body.empty()) answer.response.body = kVersionDocument;
    server.route("GET", "/version.json", answer.response);

    auto version = fetch_json(url);

    ASSERT_FALSE(version);
    const auto* network = std::get_if<core_error::Network>(&version.error());
    ASSERT_NE(network, nullptr) << version.error().diagnostic();
    // The message is the answer's status text followed directly by the URL.
    EXPECT_EQ(network->source.message, answer.status_text + url);
  }
}

// The server is destroyed when the block ends, so nothing answers at the URL it gave.
TEST(FetchJson, UnreachableHostIsNetwork) {
  std::string url;
  {
    testing::FakeHttpsServer server;
    url = server.url("/version.json");
  }
  auto version = fetch_json(url);
  ASSERT_FALSE(version);
  EXPECT_TRUE(std::holds_alternative<core_error::Network>(version.error())) << version.error().diagnostic();
}

}  // namespace
}  // namespace launch_core
