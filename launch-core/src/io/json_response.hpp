#pragma once

#include <expected>
#include <string_view>

#include "io/http_error.hpp"
#include "json/json.hpp"

namespace launch_core::http {

// The client's decoding error: "error decoding response body: " and what the JSON reader found.
HttpError decoding_error(const json::JsonError& error);
// The same for a body refused as too large to be the document: it is as unreadable as one that
// does not parse. Any other failure is returned as it is.
HttpError as_decoding_error(HttpError error);

// A response body read as a T; a body that is not one is the client's decoding error, never a
// JSON error of its own, so callers see every failure of an exchange as an HttpError.
template <class T>
std::expected<T, HttpError> decode_json(std::string_view body) {
  auto value = json::read<T>(body);
  if (!value) return std::unexpected(decoding_error(value.error()));
  return std::move(*value);
}

}  // namespace launch_core::http
