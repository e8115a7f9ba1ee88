#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app_error.hpp"
#include "auth/microsoft_endpoints.hpp"
#include "json/json.hpp"

namespace launcher {

// The token endpoint's reply to both grants. Member names are the JSON keys; every key is
// optional, so any JSON object is readable.
struct TokenResponse {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> error;
  std::optional<std::string> error_description;
  bool operator==(const TokenResponse&) const = default;
};

// Posts `fields` to the token endpoint of the family with a launcher client of its own and reads
// the reply whatever its status: OAuth error replies, pending states included, come as 400.
// A failure to send, to receive or to read the reply is Network.
AppResult<TokenResponse> request_tokens(bool current_endpoints, const FormFields& fields);

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::TokenResponse> {
  using T = launcher::TokenResponse;
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields = std::tuple{
      optional("access_token", &T::access_token),
      optional("refresh_token", &T::refresh_token),
      optional("error", &T::error),
      optional("error_description", &T::error_description),
  };
};

}  // namespace launch_core::json
