#pragma once

// text/: small text helpers: Unicode white space and lower case, Base64.

#include <cstddef>
#include <string_view>

namespace launcher {

// The size in bytes of the Unicode white-space character the text starts with, 0 when it starts
// with something else (or is empty).
std::size_t white_space_size(std::string_view text);

// The text without its leading Unicode white space (the White_Space property, read as UTF-8;
// an invalid byte is not white space).
std::string_view skip_white_space(std::string_view text);

// Empty or made only of Unicode white space. A text that passes is used untrimmed.
bool is_blank(std::string_view text);

}  // namespace launcher
