/*
 * Starts a device-code sign-in by picking the endpoint family from the client identifier and
 * posting a form through a fresh launcher client. The reply becomes the prompt for the page and
 * the pending state the token wait later polls with. The status is judged before the body's
 * completeness: a refusal is Auth even when its body broke off, while a success needs a complete,
 * decodable body.
 */
#include "auth/device_code.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "app_http_client.hpp"
#include "auth/http_reply.hpp"
#include "auth/microsoft_endpoints.hpp"
#include "io/body_rules.hpp"
#include "io/json_response.hpp"

namespace launcher {
namespace {

FormFields device_code_form(std::string_view client_id, bool current_endpoints, std::string scope) {
  FormFields fields{{"client_id", std::string(client_id)}, {"scope", std::move(scope)}};
  // A legacy identifier (one without a hyphen) adds response_type=device_code; the current
  // endpoints get only client_id and scope.
  if (!current_endpoints) fields.emplace_back("response_type", "device_code");
  return fields;
}

// The refusal's whole body is searched, description included: Microsoft names an unknown client
// under several error codes.
AppError refusal(int status, std::string_view body) {
  if (body.find("unauthorized_client") != std::string_view::npos ||
      body.find("invalid_client") != std::string_view::npos) {
    return app_error::Auth{"identifiant client refusé par Microsoft"};
  }
  return app_error::Auth{fmt::format("Microsoft a répondu {}", status)};
}

}  // namespace

AppResult<DeviceCodeStart> request_device_code(std::string_view client_id) {
  const bool current_endpoints = select_endpoints(client_id);
  auto endpoints = microsoft_endpoints(current_endpoints);
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));

  auto reply = receive_reply(
      *client, microsoft_form_request(std::move(endpoints.device_code_url),
                                      device_code_form(client_id, current_endpoints, endpoints.scope)));
  // With no head, the transfer failed before any status arrived, so its error is all there is to
  // report.
  if (!reply.head) return app_fail(std::move(reply.transfer.error()));
  if (!launch_core::http::is_document_success(reply.head->status)) {
    // A refusal whose body broke off is judged as if it had none.
    return app_fail(refusal(reply.head->status, reply.transfer ? reply.body : std::string_view{}));
  }
  // A success whose body broke off cannot be decoded, so the transfer's error is returned instead.
  if (!reply.transfer) return app_fail(std::move(reply.transfer.error()));
  auto code = launch_core::http::decode_json<DeviceCodeResponse>(reply.body);
  if (!code) return app_fail(std::move(code.error()));

  // An absent interval becomes 5 seconds and 0 is raised to 1, so polling always pauses between
  // requests.
  return DeviceCodeStart{
      .prompt = {.userCode = code->user_code,
                 .verificationUri = code->verification_uri,
                 .expiresIn = code->expires_in},
      .pending = {.device_code = code->device_code,
                  .interval = std::max<std::uint64_t>(code->interval.value_or(5), 1),
                  .expires_in = code->expires_in},
  };
}

}  // namespace launcher
