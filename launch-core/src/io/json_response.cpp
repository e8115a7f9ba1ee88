/*
 * Turns JSON failures and oversized bodies into the HTTP client's decoding error, so callers see
 * one message form.
 */
#include "io/json_response.hpp"

#include <fmt/format.h>

namespace launch_core::http {

HttpError decoding_error(const json::JsonError& error) {
  return HttpError{fmt::format("error decoding response body: {}", error.message)};
}

HttpError as_decoding_error(HttpError error) {
  // Only an oversized body gets the prefix; transfer and status failures keep their own text.
  if (error.oversized) error.message = fmt::format("error decoding response body: {}", error.message);
  return error;
}

}  // namespace launch_core::http
