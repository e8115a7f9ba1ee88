#pragma once

#include <string>

#include "core_error.hpp"

namespace launch_core {

// The body of a GET with the core's client, as it came. A transfer failure or a status from 400
// to 599 is Network.
CoreResult<std::string> fetch_text(const std::string& url);

}  // namespace launch_core
