#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_error.hpp"
#include "service_endpoints.hpp"
#include "testing/service_server.hpp"

// Replies and helpers shared by the sign-in tests, all against testing::service_server().
namespace launcher::auth_test {

using launch_core::ServiceEndpoints;
using launch_core::http::Headers;
using testing::FakeResponse;
using testing::RecordedRequest;

// A player who owns the game. The XSTS reply carries a hash of its own, which the login must not
// use, and the Xbox Live reply a second claim, which the chain must ignore.
inline constexpr std::string_view kXboxReply =
    R"({"IssueInstant":"2024-05-01T10:00:00.000Z","Token":"xbl-token",)"
    R"("DisplayClaims":{"xui":[{"uhs":"uhs-1"},{"uhs":"uhs-2"}]}})";
inline constexpr std::string_view kXstsReply =
    R"({"IssueInstant":"2024-05-01T10:00:00.000Z","NotAfter":"2024-05-02T02:00:00.000Z",)"
    R"("Token":"xsts-token","DisplayClaims":{"xui":[{"uhs":"uhs-xsts"}]}})";
inline constexpr std::string_view kLoginReply =
    R"({"username":"0b8e6c5a-1111","roles":[],"access_token":"mc-token","token_type":"Bearer",)"
    R"("expires_in":86400})";
inline constexpr std::string_view kProfileReply =
    R"({"id":"069a79f444e94726a5befca90e38aaf5","name":"Steve","skins":[],"capes":[]})";

inline std::string route_path(std::string ServiceEndpoints::*service, std::string_view path) {
  return testing::service_prefix(service) + std::string(path);
}

inline FakeResponse json_reply(std::string_view body, int status = 200) {
  return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::string(body)};
}

inline const std::string& xbox_path() {
  static const std::string path = route_path(&ServiceEndpoints::xbox_user_auth, "/user/authenticate");
  return path;
}
inline const std::string& xsts_path() {
  static const std::string path = route_path(&ServiceEndpoints::xsts, "/xsts/authorize");
  return path;
}
inline const std::string& login_path() {
  static const std::string path =
      route_path(&ServiceEndpoints::minecraft_services, "/authentication/login_with_xbox");
  return path;
}
inline const std::string& profile_path() {
  static const std::string path = route_path(&ServiceEndpoints::minecraft_services, "/minecraft/profile");
  return path;
}

// Every step after the Microsoft tokens answers as for kProfileReply's player.
inline void answer_chain(testing::FakeHttpsServer& server) {
  server.route("POST", xbox_path(), json_reply(kXboxReply));
  server.route("POST", xsts_path(), json_reply(kXstsReply));
  server.route("POST", login_path(), json_reply(kLoginReply));
  server.route("GET", profile_path(), json_reply(kProfileReply));
}

// Answers the given replies in turn, the last one for every later request.
inline testing::FakeHandler in_turn(std::vector<FakeResponse> replies) {
  struct Turns {
    std::mutex mutex;
    std::vector<FakeResponse> replies;
    std::size_t next = 0;
  };
  auto turns = std::make_shared<Turns>();
  turns->replies = std::move(replies);
  return [turns](const RecordedRequest&) {
    std::lock_guard lock(turns->mutex);
    const std::size_t i = std::min(turns->next++, turns->replies.size() - 1);
    return turns->replies[i];
  };
}

// The headers a request carries beside the transport's own (Host, Content-Length).
inline Headers application_headers(const RecordedRequest& request) {
  Headers out;
  for (const auto& header : request.headers) {
    if (header.name != "Host" && header.name != "Content-Length") out.push_back(header);
  }
  return out;
}

// The paths of the requests received so far, in order.
inline std::vector<std::string> request_paths(const testing::FakeHttpsServer& server) {
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request.path);
  return paths;
}

// The display text of a result that must have failed.
template <class T>
std::string failure_text(const AppResult<T>& result) {
  if (result) return "(succeeded)";
  return result.error().display();
}

}  // namespace launcher::auth_test
