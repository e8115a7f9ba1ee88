/*
 * Builds the Xbox Live user-authentication body with a compact JSON writer, posts it and judges
 * the reply in three stages. A reply with no head fails with the transfer's error. A non-success
 * status is an Auth refusal. A body that failed to arrive or to decode is an Auth "unreadable"
 * error.
 */
#include "auth/xbox_live.hpp"

#include <fmt/format.h>

#include "app_http_client.hpp"
#include "auth/http_reply.hpp"
#include "io/body_rules.hpp"
#include "io/json_response.hpp"
#include "service_endpoints.hpp"

namespace launcher {
namespace {

namespace http = launch_core::http;

// Keys in byte order at both levels, the form this service is known to accept.
std::string user_authentication_body(std::string_view access_token, bool current_endpoints) {
  // SiteName and RelyingParty both come from the shared service endpoints, so the body follows the
  // configured Xbox addresses.
  const auto& services = launch_core::service_endpoints();
  std::string body;
  launch_core::json::Writer writer(body, launch_core::json::Writer::Layout::Compact);
  writer.begin_object();
  writer.key("Properties");
  writer.begin_object();
  writer.key("AuthMethod");
  writer.string("RPS");
  writer.key("RpsTicket");
  // With current_endpoints set, a token "abc" is sent as "d=abc"; otherwise it is sent as "abc".
  writer.string(current_endpoints ? fmt::format("d={}", access_token) : std::string(access_token));
  writer.key("SiteName");
  writer.string(launch_core::endpoint_host(services.xbox_user_auth));
  writer.end_object();
  writer.key("RelyingParty");
  writer.string(fmt::format("http://{}", services.xbox_auth_domain));
  writer.key("TokenType");
  writer.string("JWT");
  writer.end_object();
  return body;
}

AppError unreadable(std::string_view client_error) {
  return app_error::Auth{fmt::format("réponse Xbox Live illisible ({})", client_error)};
}

}  // namespace

AppResult<XboxResponse> authenticate_xbox_user(std::string_view access_token, bool current_endpoints) {
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));

  const http::Request request{
      .method = http::Method::Post,
      .url = launch_core::service_endpoints().xbox_user_auth + "/user/authenticate",
      .headers = {{"accept", "application/json"}},
      .body = http::json_body(user_authentication_body(access_token, current_endpoints)),
  };
  // The reply keeps the head apart from the transfer result, so a status can be judged even when
  // the body did not fully arrive.
  auto reply = receive_reply(*client, request);
  if (!reply.head) return app_fail(std::move(reply.transfer.error()));
  // The status is checked before the transfer's outcome, so a refusal is reported as a refusal
  // even when its body was cut short.
  if (!launch_core::http::is_document_success(reply.head->status)) {
    return app_fail(app_error::Auth{fmt::format("Xbox Live a refusé la connexion ({})", reply.head->status)});
  }
  if (!reply.transfer) return app_fail(unreadable(reply.transfer.error().message));
  auto xbox = http::decode_json<XboxResponse>(reply.body);
  // The decoder's message is kept in parentheses, so a missing Token or DisplayClaims shows in the
  // text.
  if (!xbox) return app_fail(unreadable(xbox.error().message));
  return std::move(*xbox);
}

}  // namespace launcher
