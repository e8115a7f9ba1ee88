#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace launch_core {

// Base address of every outside service: scheme, host, optional port and optional path prefix,
// never a trailing "/" (callers append paths that begin with "/").
struct ServiceEndpoints {
  std::string mojang_meta;             // version manifest, Java runtime index
  std::string mojang_resources;        // asset objects
  std::string mojang_libraries;        // pinned libraries
  std::string release_host;            // pinned Apple Silicon LWJGL 3 builds
  std::string fabric_meta;             // Fabric loader lists and profiles
  std::string fabric_maven;            // libraries that name no address of their own
  std::string quilt_meta;              // Quilt loader lists and profiles
  std::string forge_maven;             // Forge metadata and installers
  std::string neoforge_maven;          // NeoForge metadata and installers
  std::string microsoft_identity;      // device code and tokens
  std::string microsoft_legacy_login;  // device code and tokens, legacy family
  std::string xbox_user_auth;          // Xbox Live user authentication
  std::string xbox_auth_domain;        // a bare domain: the relying party of the user authentication
  std::string xsts;                    // XSTS authorisation
  std::string minecraft_services;      // Minecraft login and profile
  std::string session_server;          // player profiles with their textures
  std::string textures;                // skin images
  std::string distribution;            // the maker's distribution server (launcher manifest)

  bool operator==(const ServiceEndpoints&) const = default;
};

// One field of ServiceEndpoints with the environment variable that overrides it.
struct EndpointSetting {
  std::string ServiceEndpoints::*field;
  std::string_view variable;
  std::string_view production;
};

// Every field, in declaration order.
std::span<const EndpointSetting> endpoint_settings();

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view variable)>;

// The production values, each replaced by the value its variable has in `environment` when that
// is not empty; a trailing "/" of an override is dropped.
ServiceEndpoints read_service_endpoints(const EnvironmentLookup& environment);

// The addresses in force for this process: read from the process environment at the first call.
const ServiceEndpoints& service_endpoints();

// The host of a base address with its port when it names one, without scheme or path
// ("https://api.example.com/x" gives "api.example.com").
std::string_view endpoint_host(std::string_view base);

}  // namespace launch_core
