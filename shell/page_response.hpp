#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_table.hpp"

namespace shell {

// What the application scheme answers for one request, independent of the web-view toolkit.
struct PageResponse {
  int status = 200;
  std::string reason = "OK";
  std::string content_type;
  std::optional<std::string> security_policy;  // documents only
  std::vector<std::uint8_t> body;
};

// The media type served for a page path, chosen from its extension.
std::string_view media_type_for(std::string_view path);

// The policy as served with one document: the application's policy with the table's script hashes
// added to the script sources (a script-src directive derived from default-src when there is none).
std::string document_policy(std::string_view policy, const AssetTable& assets, std::string_view key);

// One complete brotli stream decoded; trailing bytes or a truncated stream are errors.
std::expected<std::vector<std::uint8_t>, std::string> brotli_decode(std::span<const std::uint8_t> compressed);

// The answer for a request path: the decoded file, or not found for any path that is not a key.
PageResponse respond(const AssetTable& assets, std::string_view policy, std::string_view path);

}  // namespace shell
