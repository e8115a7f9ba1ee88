#include "io/fetch.hpp"

#include "io/body_rules.hpp"
#include "io/core_timeouts.hpp"
#include "io/json_response.hpp"

namespace launch_core {

CoreResult<http::Client> http_client() {
  const auto bounds = core_timeouts();
  auto client = http::Client::create(
      {.user_agent = "tallowmere/0.1.2", .connect_timeout = bounds.connect, .idle_timeout = bounds.idle});
  if (!client) return core_fail(core_error::Network{client.error()});
  return std::move(*client);
}

CoreResult<std::string> fetch_body(http::Client& client, std::string_view url) {
  // A server that trickles a byte now and then never trips the idle bound; a document is read
  // whole, so it is bounded whole.
  auto response = client.send({.url = std::string(url), .timeout = core_timeouts().document});
  if (!response) return core_fail(core_error::Network{http::as_decoding_error(std::move(response.error()))});
  if (auto status = http::check_status(*response, url, http::is_document_success); !status) {
    return core_fail(core_error::Network{status.error()});
  }
  return std::move(response->body);
}

CoreResult<VersionJson> fetch_json(std::string_view url) {
  auto client = http_client();
  if (!client) return core_fail(client.error());
  return fetch_document<VersionJson>(*client, url);
}

}  // namespace launch_core
