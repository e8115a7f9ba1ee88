#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace launcher {

// The standard Base64 form of `bytes`, with "=" padding.
std::string base64_encode(std::string_view bytes);

// The bytes of a standard Base64 text in its one canonical form: a length that is a multiple of
// four, padding present, no white space, and the unused bits before the padding all zero. Anything
// else is refused with a text saying what is wrong and where.
std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace launcher
