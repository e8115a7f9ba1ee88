#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "io/http_error.hpp"
#include "json/json.hpp"

namespace launch_core {

// The replies of the last three steps of a Microsoft account sign-in. Member names are the JSON
// keys; a reply is readable only when every member below is present with its type, even those the
// sign-in chain then drops.

struct Xui {
  std::string uhs;  // the user hash
  bool operator==(const Xui&) const = default;
};

struct DisplayClaims {
  std::vector<Xui> xui;  // may be empty
  bool operator==(const DisplayClaims&) const = default;
};

struct XSTSResponse {
  std::string IssueInstant;
  std::string NotAfter;
  std::string Token;
  launch_core::DisplayClaims DisplayClaims;
  bool operator==(const XSTSResponse&) const = default;
};

struct MinecraftAuthenticateResponse {
  std::string username;
  std::vector<json::Value> roles;
  std::string access_token;
  std::string token_type;
  std::int32_t expires_in = 0;
  bool operator==(const MinecraftAuthenticateResponse&) const = default;
};

struct MinecraftProfileSkin {
  std::string id;
  std::string state;
  std::string url;
  std::string variant;
  bool operator==(const MinecraftProfileSkin&) const = default;
};

struct MinecraftProfileCape {
  std::string id;
  std::string state;
  std::string url;
  std::string alias;
  bool operator==(const MinecraftProfileCape&) const = default;
};

struct MinecraftProfileResponse {
  std::string id;  // the player's uuid exactly as the service writes it
  std::string name;
  std::vector<MinecraftProfileSkin> skins;
  std::vector<MinecraftProfileCape> capes;
  std::optional<std::string> error;
  std::optional<std::string> error_message;
  bool operator==(const MinecraftProfileResponse&) const = default;
};

// Each request below is made by a client of its own with the HTTP client's defaults and a
// 30-second bound on the whole exchange, sends user_agent() as its "user-agent" header and reads
// the body whatever the status: a refusal by the service fails as the client's decoding error.
// Addresses come from service_endpoints().

// Exchanges an Xbox Live user token for an XSTS token: POST <xsts>/xsts/authorize.
std::expected<XSTSResponse, http::HttpError> authorize_xsts(std::string_view user_token);

// Exchanges the user hash and the XSTS token for a Minecraft access token:
// POST <minecraft_services>/authentication/login_with_xbox.
std::expected<MinecraftAuthenticateResponse, http::HttpError> login_with_xbox(std::string_view user_hash,
                                                                              std::string_view xsts_token);

// Reads the player's profile: GET <minecraft_services>/minecraft/profile.
std::expected<MinecraftProfileResponse, http::HttpError> fetch_minecraft_profile(
    std::string_view access_token);

template <>
struct json::Record<Xui> {
  static constexpr std::string_view name = "Xui";
  static constexpr auto fields = std::tuple{json::required("uhs", &Xui::uhs)};
};

template <>
struct json::Record<DisplayClaims> {
  static constexpr std::string_view name = "DisplayClaims";
  static constexpr auto fields = std::tuple{json::required("xui", &DisplayClaims::xui)};
};

template <>
struct json::Record<XSTSResponse> {
  static constexpr std::string_view name = "XSTSResponse";
  static constexpr auto fields = std::tuple{
      json::required("IssueInstant", &XSTSResponse::IssueInstant),
      json::required("NotAfter", &XSTSResponse::NotAfter),
      json::required("Token", &XSTSResponse::Token),
      json::required("DisplayClaims", &XSTSResponse::DisplayClaims),
  };
};

template <>
struct json::Record<MinecraftAuthenticateResponse> {
  static constexpr std::string_view name = "MinecraftAuthenticateResponse";
  static constexpr auto fields = std::tuple{
      json::required("username", &MinecraftAuthenticateResponse::username),
      json::required("roles", &MinecraftAuthenticateResponse::roles),
      json::required("access_token", &MinecraftAuthenticateResponse::access_token),
      json::required("token_type", &MinecraftAuthenticateResponse::token_type),
      json::required("expires_in", &MinecraftAuthenticateResponse::expires_in),
  };
};

template <>
struct json::Record<MinecraftProfileSkin> {
  static constexpr std::string_view name = "MinecraftProfileSkin";
  static constexpr auto fields = std::tuple{
      json::required("id", &MinecraftProfileSkin::id),
      json::required("state", &MinecraftProfileSkin::state),
      json::required("url", &MinecraftProfileSkin::url),
      json::required("variant", &MinecraftProfileSkin::variant),
  };
};

template <>
struct json::Record<MinecraftProfileCape> {
  static constexpr std::string_view name = "MinecraftProfileCape";
  static constexpr auto fields = std::tuple{
      json::required("id", &MinecraftProfileCape::id),
      json::required("state", &MinecraftProfileCape::state),
      json::required("url", &MinecraftProfileCape::url),
      json::required("alias", &MinecraftProfileCape::alias),
  };
};

template <>
struct json::Record<MinecraftProfileResponse> {
  static constexpr std::string_view name = "MinecraftProfileResponse";
  static constexpr auto fields = std::tuple{
      json::required("id", &MinecraftProfileResponse::id),
      json::required("name", &MinecraftProfileResponse::name),
      json::required("skins", &MinecraftProfileResponse::skins),
      json::required("capes", &MinecraftProfileResponse::capes),
      json::optional("error", &MinecraftProfileResponse::error),
      json::optional("error_message", &MinecraftProfileResponse::error_message),
  };
};

}  // namespace launch_core
