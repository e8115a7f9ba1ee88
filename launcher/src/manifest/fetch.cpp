/*
 * Downloads manifest.json from the distribution server and turns it into a checked Manifest.
 * fetch_manifest gathers the body in memory, stopping at the head when the status is not a
 * document success. read_manifest then parses the JSON and runs validate_manifest. A refused
 * status becomes a Network error, an oversized or unreadable body becomes a Manifest error, and
 * any other client failure is passed on.
 */
#include "manifest/fetch.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "app_http_client.hpp"
#include "io/body_rules.hpp"
#include "manifest/checks.hpp"
#include "service_endpoints.hpp"
#include "text/white_space.hpp"

namespace launcher {
namespace {

namespace http = launch_core::http;

std::string status_text(const http::ResponseHead& head) {
  if (head.reason.empty()) return std::to_string(head.status);
  return fmt::format("{} {}", head.status, head.reason);
}

}  // namespace

AppResult<Manifest> read_manifest(std::string_view text) {
  auto manifest = launch_core::json::read<Manifest>(text);
  if (!manifest) {
    // A web server's error page served with a success status.
    if (skip_white_space(text).starts_with('<')) {
      return app_fail(app_error::Manifest{"le fichier manifest.json est introuvable sur le serveur"});
    }
    return app_fail(
        app_error::Manifest{fmt::format("manifest.json illisible ({})", manifest.error().message)});
  }
  if (auto valid = validate_manifest(*manifest); !valid) return app_fail(std::move(valid.error()));
  return std::move(*manifest);
}

AppResult<Manifest> fetch_manifest() {
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));

  const http::Request request{
      .url = launch_core::service_endpoints().distribution + "/static/selbor-launcher/manifest.json",
      .headers = {{"cache-control", "no-cache"}},
      .max_body = launch_core::kDocumentCeiling,
  };
  std::optional<http::ResponseHead> refused;
  std::string body;
  auto done = client->stream(
      request,
      [&refused](const http::ResponseHead& head) {
        // The body of a refusal is not worth reading.
        if (http::is_document_success(head.status)) return true;
        // Kept for the error message; returning false stops the transfer before any body is read.
        refused = head;
        return false;
      },
      [&body](std::string_view chunk) {
        body.append(chunk);
        return true;
      });
  if (refused) {
    return app_fail(
        app_error::Network{fmt::format("le serveur a répondu {} pour le manifest", status_text(*refused))});
  }
  // Checked before the generic failure so that a body past kDocumentCeiling is reported as a bad
  // manifest rather than a network fault.
  if (!done && done.error().oversized) {
    return app_fail(app_error::Manifest{fmt::format("manifest.json illisible ({})", done.error().message)});
  }
  if (!done) return app_fail(std::move(done.error()));
  return read_manifest(body);
}

}  // namespace launcher
