#pragma once

#include <string>
#include <string_view>

namespace launch_core {

// Whether the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing beyond
// U+10FFFF.
bool is_valid_utf8(std::string_view text);

// The bytes as UTF-8, each invalid sequence (its longest valid-looking start, or one byte) replaced
// by U+FFFD, so a text meant for a command line or a page is always valid UTF-8.
std::string utf8_lossy(std::string_view bytes);

}  // namespace launch_core
