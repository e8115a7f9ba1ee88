#pragma once

#include <expected>
#include <string_view>

#include "json/json_error.hpp"
#include "json/value.hpp"

namespace launch_core::json {

// Deepest nesting of arrays and objects a document may have; the outermost value is level 1.
inline constexpr int max_depth = 127;

// Parses exactly one JSON value, with only JSON white space around it. Refuses a byte-order
// mark, a NUL byte anywhere, invalid UTF-8 and nesting deeper than max_depth; keeps repeated keys
// (see Value).
std::expected<Value, JsonError> parse(std::string_view document);

}  // namespace launch_core::json
