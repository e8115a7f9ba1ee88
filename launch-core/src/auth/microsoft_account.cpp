#include "auth/microsoft_account.hpp"

#include <fmt/format.h>

#include <chrono>
#include <utility>

#include "io/http_client.hpp"
#include "io/json_response.hpp"
#include "service_endpoints.hpp"
#include "utils/helper.hpp"

namespace launch_core {
namespace {

// Not the core's http_client(): these requests carry the sign-in user agent as a header of their
// own, and a client lives for one request so that no connection outlasts a token exchange.
std::expected<http::Response, http::HttpError> send_alone(const http::Request& request) {
  using namespace std::chrono_literals;
  auto client = http::Client::create({.request_timeout = 30s});
  if (!client) return std::unexpected(std::move(client.error()));
  return client->send(request);
}

// The status is not examined: a refusal comes with a body that is not a T and fails to decode.
template <class T>
std::expected<T, http::HttpError> exchange(const http::Request& request) {
  auto response = send_alone(request);
  if (!response) return std::unexpected(http::as_decoding_error(std::move(response.error())));
  return http::decode_json<T>(response->body);
}

// The JSON body already declares its type; the explicit "Content-Type" after it is repeated on
// purpose, keeping the request exactly as these services have always received it.
http::Request json_post(std::string url, std::string body) {
  return {.method = http::Method::Post,
          .url = std::move(url),
          .headers = {{"Content-Type", "application/json"},
                      {"user-agent", user_agent()},
                      {"Accept", "application/json"}},
          .body = http::json_body(std::move(body))};
}

std::string xsts_body(std::string_view user_token) {
  std::string body;
  json::Writer writer(body, json::Writer::Layout::Compact);
  writer.begin_object();
  writer.key("Properties");
  writer.begin_object();
  writer.key("SandboxId");
  writer.string("RETAIL");
  writer.key("UserTokens");
  writer.begin_array();
  writer.string(user_token);
  writer.end_array();
  writer.end_object();
  writer.key("RelyingParty");
  writer.string(fmt::format("rp://{}/", endpoint_host(service_endpoints().minecraft_services)));
  writer.key("TokenType");
  writer.string("JWT");
  writer.end_object();
  return body;
}

std::string login_body(std::string_view user_hash, std::string_view xsts_token) {
  std::string body;
  json::Writer writer(body, json::Writer::Layout::Compact);
  writer.begin_object();
  writer.key("identityToken");
  writer.string(fmt::format("XBL3.0 x={};{}", user_hash, xsts_token));
  writer.end_object();
  return body;
}

}  // namespace

std::expected<XSTSResponse, http::HttpError> authorize_xsts(std::string_view user_token) {
  return exchange<XSTSResponse>(
      json_post(service_endpoints().xsts + "/xsts/authorize", xsts_body(user_token)));
}

std::expected<MinecraftAuthenticateResponse, http::HttpError> login_with_xbox(std::string_view user_hash,
                                                                              std::string_view xsts_token) {
  return exchange<MinecraftAuthenticateResponse>(
      json_post(service_endpoints().minecraft_services + "/authentication/login_with_xbox",
                login_body(user_hash, xsts_token)));
}

std::expected<MinecraftProfileResponse, http::HttpError> fetch_minecraft_profile(
    std::string_view access_token) {
  return exchange<MinecraftProfileResponse>(
      {.url = service_endpoints().minecraft_services + "/minecraft/profile",
       .headers = {{"Authorization", fmt::format("Bearer {}", access_token)}, {"user-agent", user_agent()}}});
}

}  // namespace launch_core
