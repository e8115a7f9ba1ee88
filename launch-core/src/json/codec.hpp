#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/json_error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace launch_core::json {

// A reading failure on its way out: what is wrong, and where. Each enclosing reader puts its
// key or index in front of `where` as the failure passes through it.
struct ReadError {
  std::string problem;
  std::string where;  // such as "libraries[3].downloads.artifact"; empty at the top
};
using ReadResult = std::expected<void, ReadError>;

// The error a caller sees: "<problem> at <where>", or the problem alone at the top.
JsonError to_json_error(const ReadError& error);

std::unexpected<ReadError> type_error(const Value& found, std::string_view expected);
std::unexpected<ReadError> missing_field(std::string_view key);
std::unexpected<ReadError> duplicate_field(std::string_view key);
std::unexpected<ReadError> invalid_value(std::string_view text, std::span<const std::string_view> allowed);
std::unexpected<ReadError> no_alternative(std::string_view name);
std::unexpected<ReadError> at_key(ReadError error, std::string_view key);
std::unexpected<ReadError> at_index(ReadError error, std::size_t index);

// How one C++ type is read from a Value and written to a Writer:
//   static ReadResult read(const Value& value, T& out);   // `out` starts default-constructed
//   static void write(Writer& writer, const T& value);
// Provided below for any Value, text, booleans, integers, std::optional, std::vector, text-keyed maps,
// enumerations described by Enum<T> and alternatives described by Untagged<T>; records
// described by Record<T> are in record.hpp. Specialise it for any other type.
template <class T>
struct Codec;

template <>
struct Codec<std::string> {
  static ReadResult read(const Value& value, std::string& out) {
    const auto* text = std::get_if<std::string>(&value.data);
    if (!text) return type_error(value, "a string");
    out = *text;
    return {};
  }
  static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

// Any JSON value, kept as parsed: for members whose content the reader does not look into.
template <>
struct Codec<Value> {
  static ReadResult read(const Value& value, Value& out);
  static void write(Writer& writer, const Value& value);
};

template <>
struct Codec<bool> {
  static ReadResult read(const Value& value, bool& out) {
    const auto* b = std::get_if<bool>(&value.data);
    if (!b) return type_error(value, "a boolean");
    out = *b;
    return {};
  }
  static void write(Writer& writer, bool value) { writer.boolean(value); }
};

// The integer kinds: u16, u32, u64, i32, ... A JSON integer in the type's range; a fraction,
// an exponent, a sign on an unsigned kind or a value out of range is a type error.
template <class T>
concept IntegerKind = std::integral<T> && !std::same_as<T, bool>;

template <IntegerKind T>
struct Codec<T> {
  static ReadResult read(const Value& value, T& out) {
    if (const auto* n = std::get_if<std::uint64_t>(&value.data); n && std::in_range<T>(*n)) {
      out = static_cast<T>(*n);
      return {};
    }
    if (const auto* n = std::get_if<std::int64_t>(&value.data); n && std::in_range<T>(*n)) {
      out = static_cast<T>(*n);
      return {};
    }
    return type_error(value, kind);
  }
  static void write(Writer& writer, T value) {
    if constexpr (std::is_signed_v<T>) {
      writer.signed_integer(value);
    } else {
      writer.unsigned_integer(value);
    }
  }

 private:
  static constexpr std::string_view kind = [] {
    constexpr bool is_signed = std::is_signed_v<T>;
    switch (sizeof(T)) {
      case 1:
        return is_signed ? "i8" : "u8";
      case 2:
        return is_signed ? "i16" : "u16";
      case 4:
        return is_signed ? "i32" : "u32";
      default:
        return is_signed ? "i64" : "u64";
    }
  }();
};

// Null is the absent value; anything else is read as T.
template <class T>
struct Codec<std::optional<T>> {
  static ReadResult read(const Value& value, std::optional<T>& out) {
    if (std::holds_alternative<std::nullptr_t>(value.data)) return {};
    return Codec<T>::read(value, out.emplace());
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static ReadResult read(const Value& value, std::vector<T>& out) {
    const auto* array = std::get_if<Value::Array>(&value.data);
    if (!array) return type_error(value, "an array");
    out.reserve(array->size());
    for (const Value& element : *array) {
      if (auto r = Codec<T>::read(element, out.emplace_back()); !r) {
        return at_index(std::move(r.error()), out.size() - 1);
      }
    }
    return {};
  }
  static void write(Writer& writer, const std::vector<T>& value) {
    writer.begin_array();
    for (const T& element : value) Codec<T>::write(writer, element);
    writer.end_array();
  }
};

// Maps keyed by text (std::map, std::unordered_map): a JSON object; of two equal keys the later
// wins. Written in the map's own iteration order.
template <class M>
concept TextKeyedMap = std::same_as<typename M::key_type, std::string> && requires {
  typename M::mapped_type;
};

template <TextKeyedMap M>
struct Codec<M> {
  using Mapped = typename M::mapped_type;
  static ReadResult read(const Value& value, M& out) {
    const auto* object = std::get_if<Value::Object>(&value.data);
    if (!object) return type_error(value, "a map");
    for (const Member& member : *object) {
      Mapped mapped{};
      if (auto r = Codec<Mapped>::read(member.value, mapped); !r)
        return at_key(std::move(r.error()), member.key);
      out.insert_or_assign(member.key, std::move(mapped));
    }
    return {};
  }
  static void write(Writer& writer, const M& value) {
    writer.begin_object();
    for (const auto& [key, mapped] : value) {
      writer.key(key);
      Codec<Mapped>::write(writer, mapped);
    }
    writer.end_object();
  }
};

// An enumeration written as fixed texts. Describe it with
//   template <> struct json::Enum<RuleAction> {
//     static constexpr std::string_view name = "RuleAction";
//     static constexpr std::array<std::pair<RuleAction, std::string_view>, 2> values = {
//         {{RuleAction::Allow, "allow"}, {RuleAction::Disallow, "disallow"}}};
//   };
// Any other text is an invalid value naming the allowed texts in this order.
template <class T>
struct Enum;

template <class T>
concept EnumWithTexts = requires {
  Enum<T>::values;
};

template <EnumWithTexts T>
struct Codec<T> {
  static ReadResult read(const Value& value, T& out) {
    const auto* text = std::get_if<std::string>(&value.data);
    if (!text) return type_error(value, Enum<T>::name);
    for (const auto& [v, t] : Enum<T>::values) {
      if (t == *text) {
        out = v;
        return {};
      }
    }
    return invalid_value(*text, texts);
  }
  static void write(Writer& writer, T value) {
    for (const auto& [v, t] : Enum<T>::values) {
      if (v == value) return writer.string(t);
    }
  }

 private:
  static constexpr auto texts = [] {
    std::array<std::string_view, Enum<T>::values.size()> all;
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = Enum<T>::values[i].second;
    return all;
  }();
};

// Alternatives told apart by their JSON shape alone, for a type derived from std::variant<A...>:
// each alternative is tried in the order of the variant, the first that reads wins. When none
// does, the error names the type, not what made each attempt fail. Describe it with
//   template <> struct json::Untagged<ArgumentValue> {
//     static constexpr std::string_view name = "ArgumentValue";
//   };
template <class T>
struct Untagged;

template <class... A>
std::variant<A...> variant_base(const std::variant<A...>&);

template <class T>
concept UntaggedVariant = requires {
  Untagged<T>::name;
};

template <UntaggedVariant T>
struct Codec<T> {
  using Base = decltype(variant_base(std::declval<const T&>()));

  static ReadResult read(const Value& value, T& out) {
    return read_first(value, out, std::type_identity<Base>{});
  }
  static void write(Writer& writer, const T& value) {
    std::visit([&](const auto& v) { Codec<std::remove_cvref_t<decltype(v)>>::write(writer, v); },
               static_cast<const Base&>(value));
  }

 private:
  template <class... A>
  static ReadResult read_first(const Value& value, T& out, std::type_identity<std::variant<A...>>) {
    if ((try_alternative<A>(value, out) || ...)) return {};
    return no_alternative(Untagged<T>::name);
  }
  template <class A>
  static bool try_alternative(const Value& value, T& out) {
    A alternative{};
    if (!Codec<A>::read(value, alternative)) return false;
    out.template emplace<A>(std::move(alternative));
    return true;
  }
};

}  // namespace launch_core::json
