#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app_error.hpp"
#include "json/json.hpp"

namespace launcher {

// The Xbox Live user-authentication reply. Member names are the JSON keys.
struct XboxClaim {
  std::string uhs;  // the user hash
  bool operator==(const XboxClaim&) const = default;
};

struct XboxClaims {
  std::vector<XboxClaim> xui;  // may be empty
  bool operator==(const XboxClaims&) const = default;
};

struct XboxResponse {
  std::string Token;  // the Xbox Live user token
  XboxClaims DisplayClaims;
  bool operator==(const XboxResponse&) const = default;
};

// Exchanges a Microsoft access token for an Xbox Live user token with a launcher client of its
// own. `current_endpoints` says which family issued the token: the identity platform's tokens go
// in the ticket prefixed with "d=", the legacy host's unchanged. A failure to send is Network; a
// refusal ("Xbox Live a refusé la connexion (<status>)") and an unreadable reply ("réponse Xbox Live
// illisible (<client error>)") are Auth.
AppResult<XboxResponse> authenticate_xbox_user(std::string_view access_token, bool current_endpoints);

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::XboxClaim> {
  static constexpr std::string_view name = "XboxClaim";
  static constexpr auto fields = std::tuple{required("uhs", &launcher::XboxClaim::uhs)};
};

template <>
struct Record<launcher::XboxClaims> {
  static constexpr std::string_view name = "XboxClaims";
  static constexpr auto fields = std::tuple{required("xui", &launcher::XboxClaims::xui)};
};

template <>
struct Record<launcher::XboxResponse> {
  using T = launcher::XboxResponse;
  static constexpr std::string_view name = "XboxResponse";
  static constexpr auto fields = std::tuple{
      required("Token", &T::Token),
      required("DisplayClaims", &T::DisplayClaims),
  };
};

}  // namespace launch_core::json
