#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/json.hpp"

namespace launcher {

// The part of a player's public profile on the session server that locates the skin. Member
// names are the JSON keys; other keys (id, name, signature, a cape) are not read.
struct SessionProperty {
  std::string name;
  std::string value;  // for "textures": a TexturePayload in Base64
};

struct SessionProfile {
  std::vector<SessionProperty> properties{};
};

struct Texture {
  std::string url;
};

struct Textures {
  std::optional<Texture> SKIN{};
};

struct TexturePayload {
  // Absent: no skin; null is refused.
  Textures textures{};
};

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::SessionProperty> {
  using S = launcher::SessionProperty;
  static constexpr std::string_view name = "SessionProperty";
  static constexpr auto fields = std::tuple{required("name", &S::name), required("value", &S::value)};
};

template <>
struct Record<launcher::SessionProfile> {
  using S = launcher::SessionProfile;
  static constexpr std::string_view name = "SessionProfile";
  static constexpr auto fields = std::tuple{defaulted("properties", &S::properties)};
};

template <>
struct Record<launcher::Texture> {
  using S = launcher::Texture;
  static constexpr std::string_view name = "Texture";
  static constexpr auto fields = std::tuple{required("url", &S::url)};
};

template <>
struct Record<launcher::Textures> {
  using S = launcher::Textures;
  static constexpr std::string_view name = "Textures";
  static constexpr auto fields = std::tuple{optional("SKIN", &S::SKIN)};
};

template <>
struct Record<launcher::TexturePayload> {
  using S = launcher::TexturePayload;
  static constexpr std::string_view name = "TexturePayload";
  static constexpr auto fields = std::tuple{defaulted("textures", &S::textures)};
};

}  // namespace launch_core::json
