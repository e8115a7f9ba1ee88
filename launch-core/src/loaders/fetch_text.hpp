#pragma once

#include <string>
#include <string_view>

#include "core_error.hpp"

namespace launch_core {

// The body of a GET with a client of its own, as it came. A transfer failure or a status outside
// 200 to 299 is Network.
CoreResult<std::string> fetch_text(std::string_view url);

}  // namespace launch_core
