#include "loaders/fetch_text.hpp"

#include "io/fetch.hpp"

namespace launch_core {

CoreResult<std::string> fetch_text(const std::string& url) {
  auto client = http_client();
  if (!client) return core_fail(client.error());
  auto response = client->send({.url = url});
  if (!response) return core_fail(core_error::Network{response.error()});
  if (auto status = http::check_status(*response, url); !status) {
    return core_fail(core_error::Network{status.error()});
  }
  return std::move(response->body);
}

}  // namespace launch_core
