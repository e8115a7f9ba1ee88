/*
 * Exercises http::Client against a local fake HTTPS server that records every request: plain
 * sends, streaming through separate head and chunk callbacks, body limits, redirects, proxies
 * named by the environment, header checks and certificate checks. make_client turns a failed
 * Client::create into an exception so tests can use the client directly. The fixture's stream_of
 * gathers what both callbacks saw into a Seen that can be compared and printed. Many tests reuse
 * one client after a failed, aborted or redirected exchange, which shows the handle stays usable
 * and one request's settings do not carry into the next.
 */
#include "io/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/connect_proxy.hpp"
#include "testing/fake_https_server.hpp"
#include "testing/plain_http_server.hpp"

namespace launch_core::http {
namespace {

using testing::FakeHttpsServer;
using testing::FakeResponse;
using testing::RecordedRequest;

// Throws so the test stops with the creation message; on success the client is moved out of the
// expected.
Client make_client(ClientOptions options = {}) {
  auto client = Client::create(std::move(options));
  if (!client) throw std::runtime_error(client.error().message);
  return std::move(*client);
}

// Keeps, in request order, each header whose name equals one of names exactly, so only chosen
// headers are compared whatever else curl adds; a name given twice in names would copy a match
// twice.
Headers only_named(const Headers& headers, std::initializer_list<std::string_view> names) {
  Headers out;
  for (const auto& header : headers) {
    for (auto name : names) {
      if (header.name == name) out.push_back(header);
    }
  }
  return out;
}

class HttpClientTest : public ::testing::Test {
 protected:
  // The statuses of the heads handed over and the body of a GET of the path.
  struct Seen {
    // Every status the head callback received, in order; a correct exchange leaves exactly one.
    std::vector<int> heads;
    // Empty when the head announced no Content-Length.
    std::optional<std::uint64_t> length;
    std::string body;
    bool operator==(const Seen&) const = default;
    // Lets gtest print a Seen on a mismatch; {:?} prints the body quoted and escaped, so binary or
    // empty bodies stay readable.
    friend void PrintTo(const Seen& seen, std::ostream* out) {
      *out << fmt::format("heads {} length {} body {:?}", seen.heads,
                          seen.length ? std::to_string(*seen.length) : "none", seen.body);
    }
  };
  // Streams a GET of path from the fixture's server; both callbacks return true, so nothing is
  // refused and the returned expected reflects only the transfer itself.
  std::pair<std::expected<void, HttpError>, Seen> stream_of(Client& client, std::string_view path) {
    Seen seen;
    auto done = client.stream(
        {.url = server.url(path)},
        [&](const ResponseHead& head) {
          seen.heads.push_back(head.status);
          // Overwritten on every head, so if several heads arrived only the last one's length
          // would be kept.
          seen.length = head.content_length;
          return true;
        },
        [&](std::string_view chunk) {
          seen.body.append(chunk);
          return true;
        });
    return {std::move(done), std::move(seen)};
  }

  FakeHttpsServer server;
};

TEST_F(HttpClientTest, GetReturnsStatusReasonAndBodyAndSendsTheUserAgent) {
  server.route("GET", "/hello", FakeResponse{.status = 201, .body = "hi there"});
  auto client = make_client({.user_agent = "tester/1"});

  // The query string must reach the server unchanged as part of the path.
  auto response = client.send({.url = server.url("/hello?x=1")});

  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 201);
  // The reason text for status 201 is carried in the response alongside the number.
  EXPECT_EQ(response->reason, "Created");
  EXPECT_EQ(response->body, "hi there");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/hello?x=1");
  EXPECT_EQ(requests[0].header("user-agent"), "tester/1");
}

TEST_F(HttpClientTest, NoUserAgentUnlessAsked) {
  auto client = make_client();
  // Default options set no user agent, so the request must carry no User-Agent header at all.
  ASSERT_TRUE(client.send({.url = server.url("/")}));
  EXPECT_EQ(server.requests().at(0).header("User-Agent"), std::nullopt);
}

TEST_F(HttpClientTest, BodyContentTypeComesFirstAndRepeatedHeadersAreAllSent) {
  auto client = make_client();
  auto response = client.send({.method = Method::Post,
                               .url = server.url("/xsts/authorize"),
                               .headers = {{"Content-Type", "application/json"},
                                           {"user-agent", "core/1"},
                                           {"Accept", "application/json"}},
                               .body = json_body(R"({"a":1})")});

  ASSERT_TRUE(response) << response.error().message;
  EXPECT_EQ(response->status, 404);
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, R"({"a":1})");
  // Content-Type appears twice: first the one the body brings, then the caller's own. Including
  // "Expect" in the filter means any Expect header would make the comparison fail.
  EXPECT_EQ(only_named(request.headers, {"Content-Type", "user-agent", "Accept", "Expect"}),
            (Headers{{"Content-Type", "application/json"},
                     {"Content-Type", "application/json"},
                     {"user-agent", "core/1"},
                     {"Accept", "application/json"}}));
}

TEST_F(HttpClientTest, FormBodyIsUrlEncodedInFieldOrder) {
  auto client = make_client();
  const auto body = form_body({{"client_id", "a b"}, {"scope", "x&y=z"}, {"name", "é*-._~"}});
  // "a b" becomes "a+b", & and = are percent-encoded, é becomes its two UTF-8 bytes %C3%A9, the
  // characters *-._ stay as they are and ~ is written as %7E.
  EXPECT_EQ(body.data, "client_id=a+b&scope=x%26y%3Dz&name=%C3%A9*-._%7E");

  ASSERT_TRUE(client.send({.method = Method::Post, .url = server.url("/token"), .body = body}));
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.body, body.data);
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, LargePostBodyIsSentWithoutWaitingForContinue) {
  auto client = make_client();
  // A 3 MiB body is large enough for curl's default to send "Expect: 100-continue"; the request
  // must arrive whole and without that header.
  const std::string big(3 * 1024 * 1024, 'x');
  ASSERT_TRUE(
      client.send({.method = Method::Post, .url = server.url("/up"), .body = Body{"text/plain", big}}));
  const auto request = server.requests().at(0);
  EXPECT_EQ(request.body.size(), big.size());
  EXPECT_EQ(request.header("Expect"), std::nullopt);
}

TEST_F(HttpClientTest, SequentialRequestsReuseOneConnection) {
  server.route("GET", "/a", FakeResponse{.body = "a"});
  auto client = make_client();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.send({.url = server.url("/a")}));
  ASSERT_TRUE(client.send({.method = Method::Post, .url = server.url("/a"), .body = json_body("{}")}));
  ASSERT_TRUE(client.send({.url = server.url("/a")}));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  // Every recorded request must carry the connection id of the first, including the GET after a
  // POST.
  for (const auto& request : requests) EXPECT_EQ(request.connection, requests[0].connection);
  // Options of the POST must not leak into the GET after it.
  EXPECT_EQ(requests[4].method, "GET");
  // A leftover body setting from the POST would give this GET a Content-Type.
  EXPECT_EQ(requests[4].header("Content-Type"), std::nullopt);
}

TEST_F(HttpClientTest, StreamDeliversTheHeadOnceThenTheWholeBodyInPieces) {
  // One MiB plus 17 bytes, so the body does not end on a round chunk size.
  std::string body(1024 * 1024 + 17, '\0');
  // i * 7 wraps in char, so the bytes vary, NUL included, and a lost, doubled or reordered chunk
  // changes the content.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  server.route("GET", "/big", FakeResponse{.body = body});
  auto client = make_client();

  int heads = 0;
  std::string received;
  auto done = client.stream(
      {.url = server.url("/big")},
      [&](const ResponseHead& head) {
        EXPECT_EQ(head.status, 200);
        // The head must arrive before any chunk.
        EXPECT_TRUE(received.empty());
        ++heads;
        return true;
      },
      [&](std::string_view chunk) {
        received.append(chunk);
        return true;
      });

  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(heads, 1);
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of a megabyte each.
  EXPECT_TRUE(received == body);
}

TEST_F(HttpClientTest, TheHeadCarriesTheAnnouncedLengthOnlyWhenThereIsOne) {
  server.route("GET", "/sized", FakeResponse{.body = "twelve bytes"});
  // A chunked body announces no length; the framing overrides the Content-Length the server adds.
  server.route(
      "GET", "/chunked",
      FakeResponse{.headers = {{"Transfer-Encoding", "chunked"}}, .body = "5\r\nhello\r\n0\r\n\r\n"});
  auto client = make_client();
  auto head_of = [&](std::string_view path) {
    // Starts at 99 so an absent length is told apart from a head callback that never ran.
    std::optional<std::uint64_t> length = 99;
    std::string body;
    auto done = client.stream(
        {.url = server.url(path)},
        [&](const ResponseHead& head) {
          length = head.content_length;
          return true;
        },
        [&](std::string_view chunk) {
          body.append(chunk);
          return true;
        });
    EXPECT_TRUE(done) << done.error().message;
    return std::pair(length, body);
  };

  EXPECT_EQ(head_of("/sized"), std::pair(std::optional<std::uint64_t>(12), std::string("twelve bytes")));
  // The chunked framing is decoded, so the receiver gets only "hello" and no length.
  EXPECT_EQ(head_of("/chunked"), std::pair(std::optional<std::uint64_t>(), std::string("hello")));
}

TEST_F(HttpClientTest, HeadOfAnEmptyBodyIsStillDelivered) {
  // A 204 has no body, yet the head callback still runs.
  server.route("GET", "/empty", FakeResponse{.status = 204});
  auto client = make_client();
  int status = 0;
  auto done = client.stream(
      {.url = server.url("/empty")},
      [&](const ResponseHead& head) {
        status = head.status;
        return true;
      },
      [](std::string_view) { return true; });
  ASSERT_TRUE(done);
  EXPECT_EQ(status, 204);
}

TEST_F(HttpClientTest, RefusingTheHeadEndsTheExchangeWithoutBody) {
  server.route("GET", "/gone", FakeResponse{.status = 410, .body = std::string(100000, 'g')});
  auto client = make_client();
  bool chunk_seen = false;
  // Returning false from the head callback ends the exchange: stream fails and the 100000 routed
  // bytes never reach the chunk callback.
  auto done = client.stream(
      {.url = server.url("/gone")}, [](const ResponseHead&) { return false; },
      [&](std::string_view) { return chunk_seen = true; });
  EXPECT_FALSE(done);
  EXPECT_FALSE(chunk_seen);
}

TEST_F(HttpClientTest, TransferCutShortIsAnErrorAfterThePartReceived) {
  // The fake server drops the connection after sending 20000 of the 50000 body bytes.
  server.route("GET", "/cut", FakeResponse{.body = std::string(50000, 'c'), .abort_after = 20000});
  auto client = make_client();
  std::string received;
  auto done = client.stream(
      {.url = server.url("/cut")}, [](const ResponseHead&) { return true; },
      [&](std::string_view chunk) {
        received.append(chunk);
        return true;
      });
  ASSERT_FALSE(done);
  // transfer_error_code maps the failure to a std::error_code in a category named "curl", whose
  // message equals curl_easy_strerror of the stored curl_code.
  EXPECT_EQ(transfer_error_code(done.error()).category().name(), std::string("curl"));
  EXPECT_EQ(transfer_error_code(done.error()).message(),
            curl_easy_strerror(static_cast<CURLcode>(done.error().curl_code)));
  EXPECT_FALSE(done.error().message.empty());
  // The 20000 bytes that arrived before the cut were still delivered.
  EXPECT_EQ(received, std::string(20000, 'c'));

  // The handle survives a broken connection.
  server.route("GET", "/ok", FakeResponse{.body = "ok"});
  auto again = client.send({.url = server.url("/ok")});
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(again->body, "ok");
}

TEST_F(HttpClientTest, ExceptionInAHandlerReachesTheCallerAndTheClientStaysUsable) {
  server.route("GET", "/x", FakeResponse{.body = "xyz"});
  auto client = make_client();
  // The exception thrown from the chunk callback must come out of stream with its own type; the
  // send after it shows the client was not left inside a transfer.
  EXPECT_THROW((void)client.stream(
                   {.url = server.url("/x")}, [](const ResponseHead&) { return true; },
                   [](std::string_view) -> bool { throw std::runtime_error("disk full"); }),
               std::runtime_error);
  auto again = client.send({.url = server.url("/x")});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "xyz");
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttps) {
  testing::PlainHttpServer clear_text;
  // Following this redirect to another https URL on the same server must work.
  server.route("GET", "/old", FakeResponse{.status = 302, .headers = {{"Location", server.url("/new")}}});
  server.route("GET", "/new", FakeResponse{.body = "moved"});
  server.route("GET", "/local",
               FakeResponse{.status = 302, .headers = {{"Location", "file:///etc/hostname"}}});
  auto client = make_client({.request_timeout = std::chrono::seconds(20)});

  auto moved = client.send({.url = server.url("/old")});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 200);
  EXPECT_EQ(moved->body, "moved");
  // A redirect to a file: URL must fail rather than read a local file.
  EXPECT_FALSE(client.send({.url = server.url("/local")}));

  // A downgrade to clear text, whatever the status, and with a body that must stay secret.
  for (const int status : {301, 302, 307, 308}) {
    SCOPED_TRACE(status);
    // The route is replaced for each status, so each iteration sends the POST to a new redirect
    // towards the clear-text server.
    server.route("POST", "/token",
                 FakeResponse{.status = status, .headers = {{"Location", clear_text.url("/token")}}});
    auto downgraded = client.send({.method = Method::Post,
                                   .url = server.url("/token"),
                                   .body = form_body({{"refresh_token", "secret"}})});
    ASSERT_FALSE(downgraded) << downgraded->body;
    // Each downgrade fails as CURLE_UNSUPPORTED_PROTOCOL instead of being followed.
    EXPECT_EQ(downgraded.error().curl_code, CURLE_UNSUPPORTED_PROTOCOL) << downgraded.error().message;
  }
  // Nothing reached the clear-text server, so the refresh token in the form body was never sent
  // unencrypted.
  EXPECT_TRUE(clear_text.received().empty());

  // A first request in clear text is still the caller's choice.
  auto plain = client.send({.url = clear_text.url("/asked")});
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(plain->body, "ok");
}

// The head handed over is the answer's own, whatever the transfer went through first: interim
// answers, and every redirect that curl follows. A 3xx that curl does not follow is the answer.
TEST_F(HttpClientTest, TheHeadHandedOverIsTheAnswersOwn) {
  server.route("GET", "/found", FakeResponse{.body = "the file"});
  server.route("GET", "/missing", FakeResponse{.status = 404, .body = "error page"});
  struct Case {
    std::string name;
    FakeResponse first;
    Seen seen;
  };
  std::vector<Case> cases;
  // Statuses 300 to 308 give 18 cases: each one redirects once to the absolute URL of /found and
  // once to the relative /missing. The expected Seen holds only the final head: 200 with 8 bytes,
  // or 404 with 10.
  for (int code = 300; code <= 308; ++code) {
    // A 304 carries no body.
    const std::string body = code == 304 ? "" : "moved";
    cases.push_back({fmt::format("{} to a file", code),
                     {.status = code, .headers = {{"Location", server.url("/found")}}, .body = body},
                     {{200}, 8, "the file"}});
    cases.push_back({fmt::format("{} to an error page", code),
                     {.status = code, .headers = {{"Location", "/missing"}}, .body = body},
                     {{404}, 10, "error page"}});
  }
  // Interim 1xx answers sent before the final one must not reach the head callback.
  cases.push_back({"100 then 200", {.interim = {100}, .body = "ok"}, {{200}, 2, "ok"}});
  cases.push_back({"103 then 200", {.interim = {103}, .body = "ok"}, {{200}, 2, "ok"}});
  cases.push_back(
      {"100 and 103 then 404", {.status = 404, .interim = {100, 103}, .body = "no"}, {{404}, 2, "no"}});
  cases.push_back({"103 then a redirect",
                   {.status = 307, .interim = {103}, .headers = {{"Location", "/found"}}},
                   {{200}, 8, "the file"}});
  // With an empty or no Location the 302 is not followed, so its own status, length and body are
  // the answer.
  cases.push_back({"302 with an empty Location",
                   {.status = 302, .headers = {{"Location", ""}}, .body = "here"},
                   {{302}, 4, "here"}});
  cases.push_back({"302 without a Location", {.status = 302, .body = "here"}, {{302}, 4, "here"}});
  auto client = make_client({.request_timeout = std::chrono::seconds(20)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rerouting /start for each case lets one client and one path run every case in turn.
    server.route("GET", "/start", c.first);
    const auto [done, seen] = stream_of(client, "/start");
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(seen, c.seen);
  }
}

// A redirect that is followed and then fails, or that is followed once too often, has no answer:
// nothing reaches the receiver, so the failure is a missing response.
TEST_F(HttpClientTest, AFollowedRedirectThatFailsHandsOverNoHead) {
  std::string gone;
  {
    // closed is destroyed at the end of the block, so gone names the port of a server that is no
    // longer there.
    FakeHttpsServer closed;
    gone = closed.url("/file");
  }
  server.route("GET", "/to-nowhere", FakeResponse{.status = 305, .headers = {{"Location", gone}}});
  // /loop redirects to itself on every request, so only the redirect limit ends it.
  server.route("GET", "/loop", FakeResponse{.status = 306, .headers = {{"Location", "/loop"}}, .body = "x"});
  // The 5 second connect timeout bounds the attempt to reach the port that is gone.
  auto client = make_client({.connect_timeout = std::chrono::seconds(5)});
  for (const auto* path : {"/to-nowhere", "/loop"}) {
    SCOPED_TRACE(path);
    const auto [done, seen] = stream_of(client, path);
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().curl_code, 0) << done.error().message;
    // Seen{} means no head, no length and no body: nothing of the failed chain reached the
    // receiver.
    EXPECT_EQ(seen, Seen{});
  }
  // /to-nowhere is requested once, and /loop once plus 10 follows, which makes 1 + 11 = 12
  // requests.
  EXPECT_EQ(server.requests().size(), 12u) << "the loop is followed 10 times";
}

// Behind a proxy named by the environment, the exchange goes through a CONNECT tunnel, and what the
// receiver sees is the server's own answer, never the proxy's answer to CONNECT.
TEST_F(HttpClientTest, BehindAProxyTheServersOwnHeadIsSeen) {
  testing::ConnectProxy proxy;
  server.route("GET", "/doc", FakeResponse{.body = "document"});
  server.route("GET", "/old", FakeResponse{.status = 301, .headers = {{"Location", "/doc"}}});
  // Both the lowercase and the uppercase name must be honoured; ScopedEnvironment applies the
  // proxy settings for this iteration.
  for (const char* variable : {"https_proxy", "HTTPS_PROXY"}) {
    SCOPED_TRACE(variable);
    const testing::ScopedEnvironment environment(testing::proxy_settings({{variable, proxy.url()}}));
    const auto tunnels = proxy.tunnels().size();
    auto client = make_client();
    EXPECT_EQ(stream_of(client, "/doc").second, (Seen{{200}, 8, "document"}));
    // /missing has no route here, so the server answers 404 with an empty body, and the receiver
    // sees that rather than the proxy's answer to CONNECT.
    EXPECT_EQ(stream_of(client, "/missing").second, (Seen{{404}, 0, ""}));
    EXPECT_EQ(stream_of(client, "/old").second, (Seen{{200}, 8, "document"}));
    // The three requests, including the redirect, share the one new tunnel opened by this client.
    EXPECT_EQ(proxy.tunnels().size(), tunnels + 1) << "one tunnel, kept for every request";
  }
  // The last tunnel's target is the server's own address and port.
  EXPECT_EQ(proxy.tunnels().back(), fmt::format("127.0.0.1:{}", server.port()));
}

// A host in the no-proxy list is reached directly, any other through the proxy.
TEST_F(HttpClientTest, TheNoProxyListIsHonoured) {
  testing::ConnectProxy proxy;
  server.route("GET", "/doc", FakeResponse{.body = "document"});
  // Naming the host localhost makes it match the no-proxy entry, while server.url reaches the same
  // server by another name that still goes through the proxy.
  const auto by_name = fmt::format("https://localhost:{}/doc", server.port());
  for (const char* variable : {"no_proxy", "NO_PROXY"}) {
    SCOPED_TRACE(variable);
    const testing::ScopedEnvironment environment(
        testing::proxy_settings({{"https_proxy", proxy.url()}, {variable, "example.invalid,localhost"}}));
    const auto tunnels = proxy.tunnels().size();
    auto direct = make_client();
    auto response = direct.send({.url = by_name});
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->body, "document");
    // An unchanged tunnel count shows the request went directly.
    EXPECT_EQ(proxy.tunnels().size(), tunnels);

    auto proxied = make_client();
    EXPECT_EQ(stream_of(proxied, "/doc").second, (Seen{{200}, 8, "document"}));
    EXPECT_EQ(proxy.tunnels().size(), tunnels + 1);
  }
}

TEST_F(HttpClientTest, BodiesOutgrowingTheirLimitAreRefused) {
  // A chunked body announces no length, so only counting what arrives catches it.
  const auto chunked = [](std::size_t size) {
    return FakeResponse{.headers = {{"Transfer-Encoding", "chunked"}},
                        .body = fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", size, std::string(size, 'c'))};
  };
  server.route("GET", "/announced", FakeResponse{.body = std::string(100, 'a')});
  server.route("GET", "/chunked", chunked(100));
  server.route("GET", "/exact", chunked(10));
  auto client = make_client();
  struct Case {
    std::string path;
    std::optional<OversizedBody> oversized;
    std::string received;
  };
  const std::vector<Case> cases = {
      {"/announced", OversizedBody{100}, ""},
      {"/chunked", OversizedBody{}, ""},
      {"/exact", std::nullopt, std::string(10, 'c')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int heads = 0;
    std::string received;
    auto done = client.stream(
        {.url = server.url(c.path), .max_body = 10}, [&](const ResponseHead&) { return ++heads > 0; },
        [&](std::string_view chunk) {
          received.append(chunk);
          return true;
        });
    EXPECT_EQ(heads, 1) << "the status still reaches the receiver";
    EXPECT_EQ(received, c.received);
    ASSERT_EQ(done.has_value(), !c.oversized) << (done ? "" : done.error().message);
    if (c.oversized) {
      EXPECT_EQ(done.error().oversized->announced, c.oversized->announced);
    }
  }
}

// Whatever reads a whole document into memory stops at the ceiling, announced or not.
TEST_F(HttpClientTest, SendStopsAtTheDocumentCeiling) {
  // Twice the ceiling, so each case overshoots it by a whole ceiling.
  constexpr std::size_t kSent = 2 * kDocumentCeiling;
  std::string chunked;
  // "10000" is 65536 in hex, so each chunk carries 65536 bytes and the loop stops at the first
  // multiple of 65536 not below kSent.
  for (std::size_t at = 0; at < kSent; at += 65536) chunked += "10000\r\n" + std::string(65536, 'c') + "\r\n";
  chunked += "0\r\n\r\n";
  const std::vector<std::pair<std::string, FakeResponse>> cases = {
      {"/announced", {.body = std::string(kSent, 'a')}},
      {"/chunked", {.headers = {{"Transfer-Encoding", "chunked"}}, .body = std::move(chunked)}},
  };
  auto client = make_client();
  // The structured binding copies each case, so setting body_sent changes only this copy before it
  // is routed.
  for (auto [path, response] : cases) {
    SCOPED_TRACE(path);
    // A counter of body bytes the server wrote; the shared pointer lets the test read it after the
    // route's copy updated it.
    response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    server.route("GET", path, response);
    auto document = client.send({.url = server.url(path)});
    ASSERT_FALSE(document);
    EXPECT_TRUE(document.error().oversized) << document.error().message;
    // The server wrote less than three quarters of the body, so the client stopped reading near
    // the ceiling instead of reading everything and refusing it afterwards.
    EXPECT_LT(*response.body_sent, kSent * 3 / 4);
  }
}

TEST_F(HttpClientTest, HeaderWithALineBreakIsRefusedBeforeSending) {
  auto client = make_client();
  auto response =
      client.send({.url = server.url("/"), .headers = {{"Authorization", "Bearer x\r\nX-Evil: 1"}}});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message, R"(invalid request header "Authorization")");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, EmptyHeaderValueIsSent) {
  auto client = make_client();
  ASSERT_TRUE(client.send({.url = server.url("/"), .headers = {{"X-Empty", ""}}}));
  // The header must arrive with an empty value rather than be dropped, which is what libcurl does
  // with a header given as a bare "Name:".
  EXPECT_EQ(server.requests().at(0).header("X-Empty"), "");
}

TEST_F(HttpClientTest, CertificateIsCheckedAgainstTheBundleOfSslCertFile) {
  // SSL_CERT_FILE must be set in the test environment; constructing the string from a null pointer
  // would fail.
  const std::string test_ca = std::getenv("SSL_CERT_FILE");
  setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
  // The bundle is taken when the client is created, so this client keeps the system bundle after
  // the variable is restored, and the test server's certificate does not verify against it.
  auto untrusting = make_client();
  setenv("SSL_CERT_FILE", test_ca.c_str(), 1);

  auto response = untrusting.send({.url = server.url("/")});
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().message.find("certificate"), std::string::npos) << response.error().message;
  // The failure happened during the handshake, before any request reached the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, ConnectionFailureCarriesCurlTextWithDetail) {
  std::string url;
  {
    // gone is destroyed at the end of the block, leaving url pointing at a closed port.
    FakeHttpsServer gone;
    url = gone.url("/");
  }
  auto client = make_client({.connect_timeout = std::chrono::seconds(5)});
  auto response = client.send({.url = url});
  ASSERT_FALSE(response);
  // The message starts with curl's own text for the code and has a detail after the colon.
  EXPECT_TRUE(response.error().message.starts_with("Couldn't connect to server: "))
      << response.error().message;
}

}  // namespace
}  // namespace launch_core::http
