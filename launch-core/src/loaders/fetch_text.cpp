/*
 * Fetches a URL's body with a newly made HTTP client, passing on either step's failure.
 */
#include "loaders/fetch_text.hpp"

#include "io/fetch.hpp"

namespace launch_core {

CoreResult<std::string> fetch_text(std::string_view url) {
  auto client = http_client();
  if (!client) return core_fail(client.error());
  return fetch_body(*client, url);
}

}  // namespace launch_core
