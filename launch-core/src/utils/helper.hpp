#pragma once

#include <string>

namespace launch_core {

// The user agent the core's sign-in requests send: a copy of the process-wide text.
std::string user_agent();

}  // namespace launch_core
