/*
 * Stands up a fake set of outside services on one HTTPS server: a community manifest, the
 * Microsoft, Xbox and Minecraft sign-in chain, a small Minecraft and a Java runtime. serve()
 * clears the server and the gates, then registers every route. The route handlers capture the
 * shared Gates by shared_ptr, so the test can steer them after registration. The hold and release
 * calls flip flags under the gates' mutex and wake any waiting handler. page_library_once() and
 * cut_library_once() arm a one-shot status that the library handler consumes. Steering calls must
 * come after serve(), which resets all of them.
 */
#include "community_world.hpp"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "service_endpoints.hpp"
#include "testing/fixtures.hpp"
#include "testing/service_server.hpp"
#include "testing/small_game.hpp"
#include "text/base64.hpp"

namespace e2e {
namespace {

using launch_core::ServiceEndpoints;
using testing::FakeResponse;
using testing::sha1_of;

// Used in both the profile reply and the session-server path and body, so the two agree.
constexpr std::string_view kPlayerId = "069a79f444e94726a5befca90e38aaf5";
// The manifest's sha1 is computed from this same text, so the download passes its check.
const std::string kMod = "example mod bytes";

// Exits at once when asked for its version (the launcher's probe), and is the game otherwise.
constexpr std::string_view kJavaScript = R"(#!/bin/sh
[ "$1" = "-version" ] && exit 0
(IFS='	'; printf '%s\n' "$*") >> "${E2E_GAME_RUNS:-/dev/null}"
exit 0
)";

// The member pointer selects which endpoint's prefix the path is placed under.
std::string at(std::string ServiceEndpoints::*service, std::string_view path) {
  return testing::service_prefix(service) + std::string(path);
}

FakeResponse json(std::string body, int status = 200) {
  return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

FakeResponse png(std::string bytes) {
  return {.headers = {{"Content-Type", "image/png"}}, .body = std::move(bytes)};
}

}  // namespace

// Shared by the object and by every route lambda that captured it.
struct CommunityWorld::Gates {
  // Atomic because handlers read it without taking the mutex.
  std::atomic<bool> approved{false};
  std::mutex mutex;
  std::condition_variable released;
  // These flags are guarded by `mutex`, and pass() reads them inside the wait predicate.
  bool mods_held = false;
  bool tokens_held = false;
  // The status of the url-only library's next answer, then the jar again: 0 for the jar itself.
  std::atomic<int> library_once{0};

  // Waits (half a minute at most) while `held` is set.
  void pass(const bool& held) {
    std::unique_lock lock(mutex);
    // After 30 seconds the handler goes on regardless, so a missing release only delays a request.
    released.wait_for(lock, std::chrono::seconds(30), [&] { return !held; });
  }
  void set(bool& held, bool value) {
    {
      std::lock_guard lock(mutex);
      held = value;
    }
    // Notifies after the lock is dropped, so woken waiters can take it at once.
    released.notify_all();
  }
};

CommunityWorld::CommunityWorld(testing::FakeHttpsServer& server, std::filesystem::path picture)
    : server_(server), picture_(testing::read_file(picture)), gates_(std::make_shared<Gates>()) {}

void CommunityWorld::approve_sign_in() {
  gates_->approved = true;
}

void CommunityWorld::hold_mods() {
  gates_->set(gates_->mods_held, true);
}

void CommunityWorld::release_mods() {
  gates_->set(gates_->mods_held, false);
}

void CommunityWorld::hold_tokens() {
  gates_->set(gates_->tokens_held, true);
}

void CommunityWorld::release_tokens() {
  gates_->set(gates_->tokens_held, false);
}

void CommunityWorld::page_library_once() {
  gates_->library_once = 300;
}

void CommunityWorld::cut_library_once() {
  gates_->library_once = 206;
}

void CommunityWorld::serve() {
  // Clearing the server drops the earlier routes and recorded requests before new ones are added.
  server_.reset();
  gates_->approved = false;
  gates_->library_once = 0;
  // Releasing also wakes any handler still waiting from an earlier scenario.
  release_mods();
  release_tokens();
  auto& s = server_;

  // Doubled braces are literal braces for fmt; the background and mod URLs are made absolute with
  // s.url.
  s.route("GET", at(&ServiceEndpoints::distribution, "/static/selbor-launcher/manifest.json"),
          json(fmt::format(
              R"({{"manifestVersion":1,"minecraft":{{"version":"1.21","loader":{{"kind":"vanilla"}}}},
              "server":{{"host":"play.example.net","port":25570,"name":"Brumeval"}},
              "java":{{"extraJvmArgs":["-Dcommunity=1"]}},
              "ui":{{"news":"Saison 3 ouverte","backgroundUrl":"{}"}},
              "mods":[{{"path":"mods/example.jar","url":"{}","sha1":"{}"}}]}})",
              s.url(at(&ServiceEndpoints::distribution, "/static/backdrop.png")), s.url("/files/example.jar"),
              sha1_of(kMod))));
  s.route("GET", at(&ServiceEndpoints::distribution, "/static/backdrop.png"), png(picture_));

  // The built-in client identifier signs in through the legacy endpoints.
  s.route(
      "POST", at(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_connect.srf"),
      json(R"({"device_code":"dc-1","user_code":"E2E-CODE","verification_uri":"https://microsoft.com/link",
                   "expires_in":900,"interval":1})"));
  s.route("POST", at(&ServiceEndpoints::microsoft_legacy_login, "/oauth20_token.srf"),
          [gates = gates_](const testing::RecordedRequest& request) {
            // A refresh (at each Play) is always granted, once the tokens are released; a device-code
            // poll once the player approved.
            if (request.body.find("grant_type=refresh_token") == std::string::npos) {
              if (!gates->approved) return json(R"({"error":"authorization_pending"})", 400);
            } else {
              gates->pass(gates->tokens_held);
            }
            return json(R"({"access_token":"ms-access","refresh_token":"refresh-1"})");
          });
  s.route(
      "POST", at(&ServiceEndpoints::xbox_user_auth, "/user/authenticate"),
      json(
          R"({"IssueInstant":"2024-05-01T10:00:00.000Z","Token":"xbl-token","DisplayClaims":{"xui":[{"uhs":"uhs-1"}]}})"));
  s.route("POST", at(&ServiceEndpoints::xsts, "/xsts/authorize"),
          json(R"({"IssueInstant":"2024-05-01T10:00:00.000Z","NotAfter":"2024-05-02T02:00:00.000Z",
                   "Token":"xsts-token","DisplayClaims":{"xui":[{"uhs":"uhs-1"}]}})"));
  s.route(
      "POST", at(&ServiceEndpoints::minecraft_services, "/authentication/login_with_xbox"),
      json(
          R"({"username":"0b8e","roles":[],"access_token":"mc-token","token_type":"Bearer","expires_in":86400})"));
  s.route("GET", at(&ServiceEndpoints::minecraft_services, "/minecraft/profile"),
          json(fmt::format(R"({{"id":"{}","name":"Steve","skins":[],"capes":[]}})", kPlayerId)));
  // The textures property is base64 of a JSON that points the skin at the textures route below.
  const auto textures =
      launcher::base64_encode(fmt::format(R"({{"textures":{{"SKIN":{{"url":"{}"}}}}}})",
                                          s.url(at(&ServiceEndpoints::textures, "/texture/steve"))));
  s.route(
      "GET", at(&ServiceEndpoints::session_server, fmt::format("/session/minecraft/profile/{}", kPlayerId)),
      json(fmt::format(R"({{"id":"{}","name":"Steve","properties":[{{"name":"textures","value":"{}"}}]}})",
                       kPlayerId, textures)));
  s.route("GET", at(&ServiceEndpoints::textures, "/texture/steve"), png(picture_));

  testing::serve_small_minecraft(s, testing::small_version_json(s));
  s.route("GET", std::string(testing::kUrlOnlyLibraryRoute),
          [gates = gates_](const testing::RecordedRequest&) {
            const std::string jar(testing::kUrlOnlyLibrary);
            // exchange(0) reads and clears in one step, so only one request sees the 300 or the
            // 206.
            switch (gates->library_once.exchange(0)) {
              case 300:
                return FakeResponse{.status = 300,
                                    .headers = {{"Content-Type", "text/html"}},
                                    .body = "<html><body><a href=\"/mirror-1/\">mirror 1</a></body></html>"};
              case 206: {
                // For a 10-byte jar, half is 5 bytes and the header reads "bytes 0-4/10".
                const std::string half = jar.substr(0, jar.size() / 2);
                return FakeResponse{
                    .status = 206,
                    .headers = {{"Content-Range", fmt::format("bytes 0-{}/{}", half.size() - 1, jar.size())}},
                    .body = half};
              }
              default:
                return FakeResponse{.body = jar};
            }
          });
  s.route("GET", "/files/example.jar", [gates = gates_](const testing::RecordedRequest&) {
    // The mod download blocks here while hold_mods() is in effect.
    gates->pass(gates->mods_held);
    return FakeResponse{.body = kMod};
  });

  // The runtime's java is the script above, so a launch records its arguments instead of starting
  // a game.
  testing::serve_small_runtime(s, std::string(kJavaScript));
}

}  // namespace e2e
