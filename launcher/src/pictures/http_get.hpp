#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "app_error.hpp"

namespace launcher {

struct HttpBody {
  // The body, or only its first bytes when it was longer than the caller chose to keep.
  std::string bytes;
  // The size of the whole body as it arrived.
  std::uint64_t size = 0;
};

// GET `url` with a new launcher client and no header of its own. Building the client, sending and
// reading fail as Network with the client's text; a status outside 200 to 299 is Network
// "{unavailable} ({status})" and its body is not read. Past `keep` bytes the body is only counted,
// so that a server sending far too much cannot fill the memory before the caller refuses it.
AppResult<HttpBody> http_get(const std::string& url, std::string_view unavailable,
                             std::size_t keep = std::numeric_limits<std::size_t>::max());

}  // namespace launcher
