/*
 * Tests fetch_manifest against the shared fake HTTPS service server. Each test routes one response
 * at the manifest's path, calls fetch_manifest, and checks either the parsed manifest or the
 * error's variant and display text. SetUp clears the server first, so routes and recorded requests
 * from earlier tests cannot leak in. Further cases put a CONNECT proxy, a plain-text HTTP server,
 * a cut body or an oversized body between the launcher and the answer.
 */
#include "manifest/fetch.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string_view>

#include "service_endpoints.hpp"
#include "testing/connect_proxy.hpp"
#include "testing/plain_http_server.hpp"
#include "testing/service_server.hpp"

namespace launcher {
namespace {

using testing::FakeResponse;

class FetchManifest : public ::testing::Test {
 protected:
  // The server is one instance shared by every test, so its routes and request log are reset
  // before each one.
  void SetUp() override { server.reset(); }

  // Several tests serve twice on the same path and expect the second answer, so they rely on a
  // later route for a path taking the place of the earlier one.
  void serve(FakeResponse response) { server.route("GET", manifest_path, std::move(response)); }

  // The display text of a fetch that must fail with the given variant.
  template <class Variant>
  std::string failure() {
    auto manifest = fetch_manifest();
    // An accepted manifest yields a marker string instead of an error text, so the caller's
    // EXPECT_EQ fails visibly rather than touching error() on a success.
    if (manifest) return "(accepted)";
    // A non-fatal EXPECT, so the display text is still returned and compared even when the variant
    // is wrong.
    EXPECT_TRUE(std::holds_alternative<Variant>(manifest.error())) << manifest.error().diagnostic();
    return manifest.error().display();
  }

  testing::FakeHttpsServer& server = testing::service_server();
  // The distribution service's prefix plus the fixed manifest location; both serve and the request
  // checks use this one value.
  const std::string manifest_path = testing::service_prefix(&launch_core::ServiceEndpoints::distribution) +
                                    "/static/selbor-launcher/manifest.json";
};

TEST_F(FetchManifest, AsksTheDistributionServerPastItsCaches) {
  serve({.body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})"});

  auto manifest = fetch_manifest();

  ASSERT_TRUE(manifest) << manifest.error().diagnostic();
  EXPECT_EQ(manifest->minecraft.version, "1.21");
  // Exactly one recorded request shows nothing was retried or redirected; the headers show caches
  // are bypassed and the launcher names itself.
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, manifest_path);
  EXPECT_EQ(requests[0].header("Cache-Control"), "no-cache");
  EXPECT_EQ(requests[0].header("User-Agent"), "ThornvaleLauncher/1.1.0");
}

TEST_F(FetchManifest, AFailedStatusNamesTheStatusWhateverTheBody) {
  // The body is ignored once the status has failed, even when it is a valid manifest, as in the
  // 503 case below.
  serve({.status = 404, .body = "<html>introuvable</html>"});
  EXPECT_EQ(failure<app_error::Network>(),
            "Erreur réseau : le serveur a répondu 404 Not Found pour le manifest");

  serve({.status = 503,
         .body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})"});
  EXPECT_EQ(failure<app_error::Network>(),
            "Erreur réseau : le serveur a répondu 503 Service Unavailable pour le manifest");
}

TEST_F(FetchManifest, ABodyThatIsNotAManifest) {
  // An HTML page is reported as a missing manifest, not as unreadable JSON.
  serve({.body = "<!doctype html><title>Accueil</title>"});
  EXPECT_EQ(failure<app_error::Manifest>(),
            "Manifest du serveur invalide : le fichier manifest.json est introuvable sur le serveur");

  serve({.body = R"({"status": "ok"})"});
  EXPECT_EQ(failure<app_error::Manifest>(),
            R"(Manifest du serveur invalide : manifest.json illisible (missing field "manifestVersion"))");

  // The path checks of read_manifest also run on a fetched document, so a climbing mod path fails
  // the fetch.
  serve({.body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"},
                     "mods": [{"path": "../../.bashrc"}]})"});
  EXPECT_EQ(failure<app_error::Manifest>(),
            "Manifest du serveur invalide : chemin non autorisé : ../../.bashrc");
}

// Behind a company's proxy the server's own answer decides, never the proxy's answer to CONNECT.
TEST_F(FetchManifest, BehindAProxyTheServersStatusDecides) {
  testing::ConnectProxy proxy;
  // The override lasts for this scope only and sends HTTPS traffic through the local proxy.
  const testing::ScopedEnvironment environment(testing::proxy_settings({{"https_proxy", proxy.url()}}));
  serve({.body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})"});
  auto manifest = fetch_manifest();
  ASSERT_TRUE(manifest) << manifest.error().diagnostic();
  EXPECT_EQ(manifest->minecraft.version, "1.21");

  serve({.status = 404, .body = "<html>introuvable</html>"});
  EXPECT_EQ(failure<app_error::Network>(),
            "Erreur réseau : le serveur a répondu 404 Not Found pour le manifest");
  // Two tunnels and two server requests: both fetches crossed the proxy and reached the server, so
  // the 404 came from the server and not from the proxy.
  EXPECT_EQ(proxy.tunnels().size(), 2u);
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(FetchManifest, ACutBodyIsANetworkFailure) {
  // The response is cut short after it has begun; a truncated body counts as a network failure,
  // not as a bad manifest.
  serve({.body = R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})",
         .abort_after = 10});
  auto manifest = fetch_manifest();
  ASSERT_FALSE(manifest);
  EXPECT_TRUE(std::holds_alternative<app_error::Network>(manifest.error())) << manifest.error().diagnostic();
}

// A manifest that goes on and on, here a valid one padded with blanks, is refused once it passes
// the ceiling of a document, as unreadable, without being read to its end.
TEST_F(FetchManifest, ABodyBeyondTheDocumentCeilingIsUnreadable) {
  // Twice the ceiling is sent, so a client that read everything would clearly pass the
  // three-quarter bound checked below.
  constexpr std::size_t kSent = 2 * launch_core::kDocumentCeiling;
  std::string padded = R"({"manifestVersion": 1, "minecraft": {"version": "1.21"}, "server": {"host": "h"}})";
  // Padding with spaces keeps the text valid JSON, so only its size can make it fail.
  padded.resize(kSent, ' ');
  std::string chunked;
  // Each chunk's header is its size in hexadecimal, 10000 being 65536, as HTTP chunked encoding
  // requires.
  for (std::size_t at = 0; at < kSent; at += 65536) {
    chunked += fmt::format("10000\r\n{}\r\n", std::string_view(padded).substr(at, 65536));
  }
  chunked += "0\r\n\r\n";
  // The same oversized body is sent two ways: once with its length announced up front and once
  // chunked, where the length is only known by reading.
  const std::vector<std::pair<std::string, FakeResponse>> cases = {
      {"annoncé", {.body = std::move(padded)}},
      {"chunked", {.headers = {{"Transfer-Encoding", "chunked"}}, .body = std::move(chunked)}},
  };
  // Copied by value because each iteration gives its own response a fresh byte counter.
  for (auto [name, response] : cases) {
    SCOPED_TRACE(name);
    // The counter is shared with the server, which adds up the body bytes it actually sent.
    response.body_sent = std::make_shared<std::atomic<std::size_t>>(0);
    serve(response);
    EXPECT_TRUE(failure<app_error::Manifest>().starts_with(
        "Manifest du serveur invalide : manifest.json illisible ("));
    // With kSent twice the ceiling, the bound is one and a half ceilings, so passing proves the
    // client stopped reading early instead of draining the whole body.
    EXPECT_LT(*response.body_sent, kSent * 3 / 4);
  }
}

// A redirect towards clear text is never followed: the manifest decides what the launcher installs.
TEST_F(FetchManifest, ARedirectToClearTextIsRefused) {
  testing::PlainHttpServer clear_text;
  // The 301 points at a plain-HTTP server; nothing having reached that server shows the redirect
  // was never followed.
  serve({.status = 301, .headers = {{"Location", clear_text.url("/manifest.json")}}});
  auto manifest = fetch_manifest();
  ASSERT_FALSE(manifest);
  EXPECT_TRUE(std::holds_alternative<app_error::Network>(manifest.error())) << manifest.error().diagnostic();
  EXPECT_TRUE(clear_text.received().empty());
}

}  // namespace
}  // namespace launcher
