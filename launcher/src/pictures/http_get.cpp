#include "pictures/http_get.hpp"

#include <fmt/format.h>

#include <optional>

#include "app_http_client.hpp"

namespace launcher {

AppResult<HttpBody> http_get(const std::string& url, std::string_view unavailable, std::size_t keep) {
  namespace http = launch_core::http;
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));

  std::optional<int> refused;
  HttpBody body;
  auto done = client->stream(
      {.url = url},
      [&refused](const http::ResponseHead& head) {
        if (head.status >= 200 && head.status <= 299) return true;
        refused = head.status;
        return false;
      },
      [&body, keep](std::string_view chunk) {
        body.size += chunk.size();
        if (body.bytes.size() < keep) body.bytes.append(chunk.substr(0, keep - body.bytes.size()));
        return true;
      });
  if (refused) return app_fail(app_error::Network{fmt::format("{} ({})", unavailable, *refused)});
  if (!done) return app_fail(std::move(done.error()));
  return body;
}

}  // namespace launcher
