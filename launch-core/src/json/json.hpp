#pragma once

// The strict JSON layer: every document the launcher reads or writes goes through here.
//
// Describe each record once, beside its struct, and read and write it from that description:
//
//   struct ServerInfo {
//     std::string host;
//     std::uint16_t port = 25565;
//     std::optional<std::string> name;
//     bool operator==(const ServerInfo&) const = default;
//   };
//   template <>
//   struct json::Record<ServerInfo> {
//     static constexpr std::string_view name = "ServerInfo";
//     static constexpr auto fields = std::tuple{
//         json::required("host", &ServerInfo::host),    // must be present
//         json::defaulted("port", &ServerInfo::port),   // absent: 25565; null: refused
//         json::optional("name", &ServerInfo::name)};   // absent or null: no value
//   };
//
//   std::expected<ServerInfo, json::JsonError> info = json::read<ServerInfo>(bytes);
//   std::string text;
//   json::write_pretty(text, *info);   // {\n  "host": "a",\n  "port": 25565,\n  "name": null\n}
//   json::write_compact(text, *info);  // {"host":"a","port":25565,"name":null}
//
// Field types may be std::string, bool, the integer kinds (std::uint16_t, std::uint32_t,
// std::uint64_t, std::int32_t: exact range, no fraction, no exponent), double (written in its
// shortest exact form, "8.0" for a whole number), std::vector, maps keyed by
// text (std::unordered_map, std::map; a repeated key keeps the later value), other records,
// enumerations written as texts (json::Enum), alternatives told apart by shape (json::Untagged),
// and std::optional of these. A top-level array or map works the same way:
// json::read<std::vector<LoaderEntry>>(bytes).
//
// What the reader refuses: anything but one JSON value with white space around it, a byte-order
// mark, invalid UTF-8, nesting deeper than 127 levels, a key given twice in a record, a missing
// required key, null where no std::optional stands, a value of the wrong type. The error's
// message says what and where, such as: missing field "totalSize" at assetIndex.

#include <expected>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/float_codec.hpp"
#include "json/json_error.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace launch_core::json {

// Reads a parsed value as a T.
template <class T>
std::expected<T, JsonError> read_value(const Value& value) {
  T out{};
  if (auto r = Codec<T>::read(value, out); !r) return std::unexpected(to_json_error(r.error()));
  return out;
}

// Parses one JSON document and reads it as a T.
template <class T>
std::expected<T, JsonError> read(std::string_view document) {
  auto value = parse(document);
  if (!value) return std::unexpected(std::move(value.error()));
  return read_value<T>(*value);
}

// Appends the pretty form of `value` to `out`: two-space indent, no final line feed.
template <class T>
void write_pretty(std::string& out, const T& value) {
  Writer writer(out, Writer::Layout::Pretty);
  Codec<T>::write(writer, value);
}

// Appends the compact form of `value` to `out`: no white space between tokens.
template <class T>
void write_compact(std::string& out, const T& value) {
  Writer writer(out, Writer::Layout::Compact);
  Codec<T>::write(writer, value);
}

}  // namespace launch_core::json
