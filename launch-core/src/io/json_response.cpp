#include "io/json_response.hpp"

#include <fmt/format.h>

namespace launch_core::http {

HttpError decoding_error(const json::JsonError& error) {
  return HttpError{fmt::format("error decoding response body: {}", error.message)};
}

}  // namespace launch_core::http
