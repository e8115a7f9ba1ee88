/*
 * Downloads one URL into memory through the client's stream callbacks. The head callback stops a
 * status outside 2xx and records it, and the body callback appends each chunk. An oversized body
 * is handed back as a value so the caller can word the refusal.
 */
#include "pictures/http_get.hpp"

#include <fmt/format.h>

#include "app_http_client.hpp"
#include "io/body_rules.hpp"

namespace launcher {

AppResult<HttpBody> http_get(const std::string& url, std::string_view unavailable, std::uint64_t limit) {
  namespace http = launch_core::http;
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));

  std::optional<int> refused;
  HttpBody body;
  auto done = client->stream(
      {.url = url, .max_body = limit},
      [&refused](const http::ResponseHead& head) {
        if (http::is_document_success(head.status)) return true;
        // Recorded so that a refused status is told apart from a transport failure; it is tested
        // before the stream's own result.
        refused = head.status;
        return false;
      },
      [&body](std::string_view chunk) {
        body.bytes.append(chunk);
        return true;
      });
  if (refused) return app_fail(app_error::Network{fmt::format("{} ({})", unavailable, *refused)});
  if (!done && done.error().oversized) {
    // Returned as success with empty bytes; the size comes from the client's oversized part, and
    // accept_download then refuses it with its own message.
    return HttpBody{.size = done.error().oversized->size(), .oversized = std::move(done.error().message)};
  }
  if (!done) return app_fail(std::move(done.error()));
  // The size is set only for a complete body, from the bytes actually received.
  body.size = body.bytes.size();
  return body;
}

}  // namespace launcher
