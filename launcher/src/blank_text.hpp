#pragma once

#include <cstddef>
#include <string_view>

namespace launcher {

// The length in bytes of the Unicode white-space character (White_Space property: tab to carriage
// return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000) that `text` starts with, or 0 when it starts with anything else. `text` is UTF-8.
std::size_t leading_white_space_size(std::string_view text);

// Whether `text` is empty or made only of Unicode white space. A text that is not blank is used
// as it stands, never trimmed.
bool is_blank(std::string_view text);

}  // namespace launcher
