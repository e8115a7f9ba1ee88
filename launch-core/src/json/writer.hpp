#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launch_core::json {

// Appends JSON text to a buffer, token by token; the caller keeps the calls well nested.
//   Pretty:  two-space indent, one member or element per line, "key": value, "{}" and "[]"
//            for empty containers, no line feed after the last token.
//   Compact: no white space at all.
// Strings: '"' and '\' escaped, \b \f \n \r \t, other control characters as lower-case
// \u00xx; "/" and non-ASCII bytes are written unchanged.
class Writer {
 public:
  enum class Layout { Pretty, Compact };

  Writer(std::string& out, Layout layout) : out_(out), pretty_(layout == Layout::Pretty) {}

  void null();
  void boolean(bool b);
  void unsigned_integer(std::uint64_t n);
  void signed_integer(std::int64_t n);
  // A number given as its JSON text (a fraction, an exponent, or beyond 64 bits), written as is.
  void number_text(std::string_view text);
  void string(std::string_view s);

  void begin_object();
  void key(std::string_view k);  // the next value is this member's value
  void end_object();
  void begin_array();
  void end_array();

 private:
  std::string& out_;
  bool pretty_;
  bool after_key_ = false;
  // Items written so far in each open container, innermost last.
  std::vector<std::size_t> open_;

  void before_value();
  void next_item();
  void close(char bracket);
  void quoted(std::string_view s);
};

}  // namespace launch_core::json
