#pragma once

#include <string>
#include <string_view>

#include "core_error.hpp"
#include "io/http_client.hpp"
#include "io/json_response.hpp"
#include "version_json.hpp"

namespace launch_core {

// The core's own client for downloads and loader requests: its user agent, a 30-second bound on
// connecting (the TLS handshake included) and on every wait for data (the response, and each pause
// inside a body); see core_timeouts. A file download (download_all) has the file-transfer floor in
// place of the wait bound. No default header.
CoreResult<http::Client> http_client();

// The whole body of a GET for `url` without extra headers, the whole exchange bounded by 30
// seconds and the body by kDocumentCeiling: Network when no response comes, the body cannot
// be read, takes longer or outgrows the ceiling, or the status is outside 200 to 299.
CoreResult<std::string> fetch_body(http::Client& client, std::string_view url);

// The body of a GET for `url`, read as a T. A body that is not the document it should be counts
// as a failed response, so it is Network and never Json: the document came from the service, not
// from the player's files.
template <class T>
CoreResult<T> fetch_document(http::Client& client, std::string_view url) {
  auto body = fetch_body(client, url);
  if (!body) return core_fail(std::move(body.error()));
  auto document = http::decode_json<T>(*body);
  if (!document) return core_fail(core_error::Network{std::move(document.error())});
  return std::move(*document);
}

// The version document at `url`, fetched with a client of its own.
CoreResult<VersionJson> fetch_json(std::string_view url);

}  // namespace launch_core
