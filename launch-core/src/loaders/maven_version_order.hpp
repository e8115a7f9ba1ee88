#pragma once

#include <compare>
#include <string_view>

namespace launch_core {

// Non-empty and made only of the digits 0 to 9.
bool is_ascii_digits(std::string_view text);

// Orders two Maven version texts the way their numbers read: pieces split at "." and "-", digit
// pieces compared as numbers, a number above a word ("1.0.1" > "1.0-beta"), and a trailing word
// below its absence ("1.0-beta" < "1.0") while a trailing number is above it ("1.0.1" > "1.0").
std::strong_ordering compare_maven_versions(std::string_view a, std::string_view b);

}  // namespace launch_core
