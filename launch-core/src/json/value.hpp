#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace launch_core::json {

struct Member;

// A parsed JSON document as written: object members stay in document order and a repeated key
// stays visible as a second member, so that records can refuse it and maps can let it win.
struct Value {
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;
  // A number with a fraction or an exponent, or an integer beyond 64 bits, kept as its text.
  struct Decimal {
    std::string text;
    bool operator==(const Decimal&) const = default;
  };

  // Integers are held exactly: non-negative ones as uint64, negative ones as int64.
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, Decimal, std::string, Array, Object> data;

  bool operator==(const Value&) const = default;
};

struct Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

// What a value is, for error texts: "null", "boolean true", "integer -1", "number 1.5",
// "string", "array", "object".
std::string describe(const Value& value);

}  // namespace launch_core::json
