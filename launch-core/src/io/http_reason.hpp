#pragma once

#include <string_view>

namespace launch_core::http {

// The standard reason phrase of a status code ("Not Found"), empty when the code has none.
std::string_view reason_phrase(int status);

}  // namespace launch_core::http
