#pragma once

#include <string_view>

namespace launch_core {

// Whether the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing beyond
// U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace launch_core
