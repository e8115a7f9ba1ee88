#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/codec.hpp"

namespace launch_core::json {

// How a key of a record may be missing from a document.
enum class Presence {
  Required,   // must be there, with a value of the field's type
  Optional,   // a std::optional member: absent or null is no value
  Defaulted,  // absent keeps the member's default (its initializer, or empty); null is refused
};

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  Presence presence;
};

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class R, class M>
constexpr Field<R, M> required(std::string_view key, M R::*member) {
  static_assert(!is_optional<M>, "a std::optional member is described with optional()");
  return {key, member, Presence::Required};
}

template <class R, class M>
constexpr Field<R, std::optional<M>> optional(std::string_view key, std::optional<M> R::*member) {
  return {key, member, Presence::Optional};
}

template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
  static_assert(!is_optional<M>, "a std::optional member is described with optional()");
  return {key, member, Presence::Defaulted};
}

// A record: a JSON object whose keys are the fields of a struct, in a declared order. Describe
// it once, beside the struct, by specialising Record<T> with a `name` (for errors) and a tuple
// of `fields` made with required(), optional() and defaulted(); json.hpp shows an example.
// Reading: keys in any order; an undeclared key is skipped with its value; any key given twice,
// declared or not, is an error; at the end the first missing required key in declared order is
// named. The record may also be given as an array of its values in declared order, where
// trailing values that are not required may be left out.
// Writing: every key in declared order, an absent optional as null.
template <class T>
struct Record;

template <class T>
concept DescribedRecord = requires {
  Record<T>::fields;
};

template <DescribedRecord T>
struct Codec<T> {
  static ReadResult read(const Value& value, T& out) {
    if (const auto* object = std::get_if<Value::Object>(&value.data)) return read_object(*object, out);
    if (const auto* array = std::get_if<Value::Array>(&value.data)) return read_array(*array, out);
    return type_error(value, Record<T>::name);
  }

  static void write(Writer& writer, const T& value) {
    writer.begin_object();
    std::apply([&](const auto&... field) { (write_field(writer, field, value), ...); }, Record<T>::fields);
    writer.end_object();
  }

 private:
  static constexpr std::size_t count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

  template <class M>
  static void write_field(Writer& writer, const Field<T, M>& field, const T& value) {
    writer.key(field.key);
    Codec<M>::write(writer, value.*field.member);
  }

  template <std::size_t I>
  static ReadResult read_field(const Value& value, T& out) {
    const auto& field = std::get<I>(Record<T>::fields);
    using M = std::remove_cvref_t<decltype(out.*field.member)>;
    if (auto r = Codec<M>::read(value, out.*field.member); !r) return at_key(std::move(r.error()), field.key);
    return {};
  }

  // The fields by position, so that members can be matched to them at run time.
  struct Slot {
    std::string_view key;
    Presence presence;
    ReadResult (*read)(const Value&, T&);
  };
  static constexpr auto slots = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Slot, count>{
        Slot{std::get<I>(Record<T>::fields).key, std::get<I>(Record<T>::fields).presence, &read_field<I>}...};
  }
  (std::make_index_sequence<count>{});

  static ReadResult read_object(const Value::Object& object, T& out) {
    std::array<bool, count> seen{};
    std::vector<std::string_view> undeclared;
    for (const Member& member : object) {
      std::size_t i = 0;
      while (i < count && slots[i].key != member.key) ++i;
      if (i == count) {
        undeclared.push_back(member.key);
        continue;
      }
      if (seen[i]) return duplicate_field(member.key);
      seen[i] = true;
      if (auto r = slots[i].read(member.value, out); !r) return r;
    }
    // Skipped keys may not repeat either; sorted, so that a huge object costs no quadratic time.
    std::ranges::sort(undeclared);
    if (auto repeat = std::ranges::adjacent_find(undeclared); repeat != undeclared.end()) {
      return duplicate_field(*repeat);
    }
    return first_missing(seen);
  }

  static ReadResult read_array(const Value::Array& array, T& out) {
    if (array.size() > count) {
      return std::unexpected(
          ReadError{fmt::format("invalid length: array of {} values, expected at most {} for {}",
                                array.size(), count, Record<T>::name),
                    {}});
    }
    std::array<bool, count> seen{};
    for (std::size_t i = 0; i < array.size(); ++i) {
      seen[i] = true;
      if (auto r = slots[i].read(array[i], out); !r) return r;
    }
    return first_missing(seen);
  }

  static ReadResult first_missing(const std::array<bool, count>& seen) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!seen[i] && slots[i].presence == Presence::Required) return missing_field(slots[i].key);
    }
    return {};
  }
};

}  // namespace launch_core::json
