// The fake outside services of the end-to-end suite, for a Node process to start and steer.
//
// On start it writes one JSON line: the environment the launcher needs to use them
// ({"env": {"THORNVALE_ENDPOINT_...": ..., "SSL_CERT_FILE": ...}}). Then it reads commands, one a
// line, and answers each with one line:
//   serve                 every service answers as it should again; requests are forgotten -> "ok"
//   approve               the pending Microsoft sign-in is approved -> "ok"
//   hold / release        downloads of the mod wait from hold until release -> "ok"
//   hold-tokens / release-tokens   refreshes of the Microsoft tokens wait the same way -> "ok"
//   page-library-once     the small Minecraft's url-only library is answered once with a 300 page -> "ok"
//   cut-library-once      the same with a 206 of the jar's first half -> "ok"
//   fail METHOD PATH N    METHOD on PATH answers status N with an empty body -> "ok"
//   count PATH            how many requests PATH received -> the number
// It ends when its standard input closes.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "community_world.hpp"
#include "service_endpoints.hpp"
#include "testing/service_server.hpp"

namespace {

nlohmann::json launcher_environment() {
  nlohmann::json env = nlohmann::json::object();
  for (const auto& setting : launch_core::endpoint_settings()) {
    const std::string variable(setting.variable);
    if (const char* value = std::getenv(variable.c_str())) env[variable] = value;
  }
  env["SSL_CERT_FILE"] = std::getenv("SSL_CERT_FILE");
  return env;
}

std::string answer(e2e::CommunityWorld& world, testing::FakeHttpsServer& server, const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  const std::map<std::string_view, std::function<void()>> actions = {
      {"serve", [&] { world.serve(); }},
      {"approve", [&] { world.approve_sign_in(); }},
      {"hold", [&] { world.hold_mods(); }},
      {"release", [&] { world.release_mods(); }},
      {"hold-tokens", [&] { world.hold_tokens(); }},
      {"release-tokens", [&] { world.release_tokens(); }},
      {"page-library-once", [&] { world.page_library_once(); }},
      {"cut-library-once", [&] { world.cut_library_once(); }},
  };
  if (const auto action = actions.find(command); action != actions.end()) {
    action->second();
    return "ok";
  }
  std::string method;
  std::string path;
  int status = 0;
  if (command == "fail" && words >> method >> path >> status) {
    server.route(method, path, testing::FakeResponse{.status = status});
    return "ok";
  }
  if (command == "count" && words >> path) {
    const auto requests = server.requests();
    return std::to_string(std::ranges::count(requests, path, &testing::RecordedRequest::path));
  }
  return fmt::format("unknown command: {}", line);
}

}  // namespace

int main() {
  auto& server = testing::service_server();
  e2e::CommunityWorld world(server, THORNVALE_E2E_PICTURE);
  world.serve();
  std::cout << nlohmann::json{{"env", launcher_environment()}}.dump() << std::endl;
  for (std::string line; std::getline(std::cin, line);) std::cout << answer(world, server, line) << std::endl;
}
