#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app_error.hpp"

namespace launcher {

struct HttpBody {
  // The whole body; empty when it was refused for its size.
  std::string bytes{};
  // The body's size; for one refused for its size, the length it announced or the bytes that had
  // come when it was cut, more than the limit either way.
  std::uint64_t size = 0;
  // The client's text when the body was refused for its size.
  std::optional<std::string> oversized{};
};

// GET `url` with a new launcher client and no header of its own. Building the client, sending and
// reading fail as Network with the client's text; a status outside 200 to 299 is Network
// "{unavailable} ({status})" and its body is not read. A body larger than `limit` is refused as
// soon as that shows, on its announced length before any of it is read, else as it passes the
// limit, so that a server sending far too much costs neither memory nor time; the caller judges
// the refusal.
AppResult<HttpBody> http_get(const std::string& url, std::string_view unavailable, std::uint64_t limit);

}  // namespace launcher
