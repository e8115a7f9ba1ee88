/*
 * Turns a Value into the short phrase used in error texts by visiting its variant with one
 * overload per alternative.
 */
#include "json/value.hpp"

#include <fmt/format.h>

namespace launch_core::json {

// Scalars carry their value: a boolean its truth, an integer or a Decimal its digits (a Decimal
// its kept text). Strings, arrays and objects give only their kind.
std::string describe(const Value& value) {
  struct Describe {
    std::string operator()(std::nullptr_t) const { return "null"; }
    std::string operator()(bool b) const { return b ? "boolean true" : "boolean false"; }
    std::string operator()(std::uint64_t n) const { return fmt::format("integer {}", n); }
    std::string operator()(std::int64_t n) const { return fmt::format("integer {}", n); }
    std::string operator()(const Value::Decimal& d) const { return fmt::format("number {}", d.text); }
    std::string operator()(const std::string&) const { return "string"; }
    std::string operator()(const Value::Array&) const { return "array"; }
    std::string operator()(const Value::Object&) const { return "object"; }
  };
  return std::visit(Describe{}, value.data);
}

}  // namespace launch_core::json
