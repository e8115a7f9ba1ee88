#include "io/fetch.hpp"

#include <fmt/format.h>

#include <chrono>

namespace launch_core {

CoreResult<http::Client> http_client() {
  using namespace std::chrono_literals;
  auto client = http::Client::create({.user_agent = "tallowmere/0.1.2", .idle_timeout = 30s});
  if (!client) return core_fail(core_error::Network{client.error()});
  return std::move(*client);
}

CoreResult<std::string> fetch_body(http::Client& client, std::string_view url) {
  auto response = client.send({.url = std::string(url)});
  if (!response) return core_fail(core_error::Network{response.error()});
  if (auto status = http::check_status(*response, url); !status) {
    return core_fail(core_error::Network{status.error()});
  }
  return std::move(response->body);
}

CoreError decoding_error(std::string_view url, const json::JsonError& error) {
  return core_error::Network{
      http::HttpError{fmt::format("error decoding response body from {}: {}", url, error.message)}};
}

CoreResult<VersionJson> fetch_json(std::string_view url) {
  auto client = http_client();
  if (!client) return core_fail(client.error());
  return fetch_document<VersionJson>(*client, url);
}

}  // namespace launch_core
