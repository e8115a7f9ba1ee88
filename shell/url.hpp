#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// An absolute http(s) address, split into the parts configuration cares about.
struct Url {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string path;  // "/" at least

  bool operator==(const Url&) const = default;
};

std::expected<Url, std::string> parse_url(std::string_view text);

}  // namespace shell
