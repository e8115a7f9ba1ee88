#pragma once

#include <string>
#include <string_view>

namespace launcher {

// The text in lower case by the Unicode lower-case mappings, read as UTF-8 with every invalid
// sequence replaced by U+FFFD. Every sigma comes out as σ: the final form ς depends on what
// follows, and one form for all lets two names that differ only there compare equal, which keeps a
// file rather than removing it.
std::string lower_case(std::string_view bytes);

}  // namespace launcher
