/*
 * Holds the out-of-line parts of the JSON codecs: writing a raw Value, the helpers that phrase
 * each kind of ReadError, and the helpers that add a key or an index in front of a failure's
 * location. The location is built from the inside out, each enclosing reader adding its part as
 * the error passes out.
 */
#include "json/codec.hpp"

#include <fmt/format.h>

namespace launch_core::json {

JsonError to_json_error(const ReadError& error) {
  if (error.where.empty()) return JsonError{error.problem};
  return JsonError{fmt::format("{} at {}", error.problem, error.where)};
}

ReadResult Codec<Value>::read(const Value& value, Value& out) {
  out = value;
  return {};
}

void Codec<Value>::write(Writer& writer, const Value& value) {
  // Write visits each nested element with itself, so arrays and objects are written depth first in
  // their stored order.
  struct Write {
    Writer& writer;
    void operator()(std::nullptr_t) const { writer.null(); }
    void operator()(bool b) const { writer.boolean(b); }
    void operator()(std::uint64_t n) const { writer.unsigned_integer(n); }
    void operator()(std::int64_t n) const { writer.signed_integer(n); }
    // A decimal goes out as the text it holds, not as a converted number.
    void operator()(const Value::Decimal& d) const { writer.number_text(d.text); }
    void operator()(const std::string& s) const { writer.string(s); }
    void operator()(const Value::Array& array) const {
      writer.begin_array();
      for (const Value& element : array) std::visit(*this, element.data);
      writer.end_array();
    }
    void operator()(const Value::Object& object) const {
      writer.begin_object();
      for (const Member& member : object) {
        writer.key(member.key);
        std::visit(*this, member.value.data);
      }
      writer.end_object();
    }
  };
  std::visit(Write{writer}, value.data);
}

std::unexpected<ReadError> type_error(const Value& found, std::string_view expected) {
  return std::unexpected(
      ReadError{fmt::format("invalid type: found {}, expected {}", describe(found), expected), {}});
}

std::unexpected<ReadError> missing_field(std::string_view key) {
  return std::unexpected(ReadError{fmt::format("missing field \"{}\"", key), {}});
}

std::unexpected<ReadError> duplicate_field(std::string_view key) {
  return std::unexpected(ReadError{fmt::format("duplicate field \"{}\"", key), {}});
}

std::unexpected<ReadError> invalid_value(std::string_view text, std::span<const std::string_view> allowed) {
  std::string list;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    // Gives a list such as "a", "b" or "c"; a single text gets no separator.
    if (i > 0) list += i + 1 == allowed.size() ? " or " : ", ";
    fmt::format_to(std::back_inserter(list), "\"{}\"", allowed[i]);
  }
  return std::unexpected(ReadError{fmt::format("invalid value \"{}\", expected {}", text, list), {}});
}

std::unexpected<ReadError> no_alternative(std::string_view name) {
  return std::unexpected(ReadError{fmt::format("value matches no alternative of {}", name), {}});
}

std::unexpected<ReadError> at_key(ReadError error, std::string_view key) {
  // A dot joins a key to a key that follows, but not to an index. Key "libraries" before
  // "downloads.artifact" gives "libraries.downloads.artifact", and before "[3].x" it gives
  // "libraries[3].x".
  const bool index_follows = error.where.empty() || error.where.front() == '[';
  error.where = fmt::format("{}{}{}", key, index_follows ? "" : ".", error.where);
  return std::unexpected(std::move(error));
}

std::unexpected<ReadError> at_index(ReadError error, std::size_t index) {
  // The same rule for indexes: 3 before "downloads" gives "[3].downloads", and before "[0]" it
  // gives "[3][0]".
  const bool index_follows = error.where.empty() || error.where.front() == '[';
  error.where = fmt::format("[{}]{}{}", index, index_follows ? "" : ".", error.where);
  return std::unexpected(std::move(error));
}

}  // namespace launch_core::json
