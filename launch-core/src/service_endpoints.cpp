/*
 * Builds the table of outside service base addresses. kSettings ties each ServiceEndpoints field,
 * through a member pointer, to its override variable and production value. read_service_endpoints
 * fills a struct from any lookup function, and service_endpoints runs it once against the process
 * environment. endpoint_settings exposes the same table, so its order is the field order.
 */
#include "service_endpoints.hpp"

#include <array>
#include <cstdlib>

namespace launch_core {
namespace {

using E = ServiceEndpoints;

// The last production value comes from a macro fixed at build time.
constexpr std::array kSettings{
    EndpointSetting{&E::mojang_meta, "THORNVALE_ENDPOINT_MOJANG_META", "https://launchermeta.mojang.com"},
    EndpointSetting{&E::mojang_resources, "THORNVALE_ENDPOINT_MOJANG_RESOURCES",
                    "https://resources.download.minecraft.net"},
    EndpointSetting{&E::mojang_libraries, "THORNVALE_ENDPOINT_MOJANG_LIBRARIES",
                    "https://libraries.minecraft.net"},
    EndpointSetting{&E::release_host, "THORNVALE_ENDPOINT_RELEASE_HOST", "https://github.com"},
    EndpointSetting{&E::fabric_meta, "THORNVALE_ENDPOINT_FABRIC_META", "https://meta.fabricmc.net"},
    EndpointSetting{&E::fabric_maven, "THORNVALE_ENDPOINT_FABRIC_MAVEN", "https://maven.fabricmc.net"},
    EndpointSetting{&E::quilt_meta, "THORNVALE_ENDPOINT_QUILT_META", "https://meta.quiltmc.org"},
    EndpointSetting{&E::forge_maven, "THORNVALE_ENDPOINT_FORGE_MAVEN", "https://maven.minecraftforge.net"},
    EndpointSetting{&E::neoforge_maven, "THORNVALE_ENDPOINT_NEOFORGE_MAVEN", "https://maven.neoforged.net"},
    EndpointSetting{&E::microsoft_identity, "THORNVALE_ENDPOINT_MICROSOFT_IDENTITY",
                    "https://login.microsoftonline.com"},
    EndpointSetting{&E::microsoft_legacy_login, "THORNVALE_ENDPOINT_MICROSOFT_LEGACY_LOGIN",
                    "https://login.live.com"},
    EndpointSetting{&E::xbox_user_auth, "THORNVALE_ENDPOINT_XBOX_USER_AUTH",
                    "https://user.auth.xboxlive.com"},
    EndpointSetting{&E::xbox_auth_domain, "THORNVALE_ENDPOINT_XBOX_AUTH_DOMAIN", "auth.xboxlive.com"},
    EndpointSetting{&E::xsts, "THORNVALE_ENDPOINT_XSTS", "https://xsts.auth.xboxlive.com"},
    EndpointSetting{&E::minecraft_services, "THORNVALE_ENDPOINT_MINECRAFT_SERVICES",
                    "https://api.minecraftservices.com"},
    EndpointSetting{&E::session_server, "THORNVALE_ENDPOINT_SESSION_SERVER",
                    "https://sessionserver.mojang.com"},
    EndpointSetting{&E::textures, "THORNVALE_ENDPOINT_TEXTURES", "https://textures.minecraft.net"},
    EndpointSetting{&E::distribution, "THORNVALE_ENDPOINT_DISTRIBUTION", THORNVALE_DISTRIBUTION_ORIGIN},
};

// Every trailing "/" is removed, not just one, so a value ending "//" loses both. Production
// values pass through this too.
std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::span<const EndpointSetting> endpoint_settings() {
  return kSettings;
}

ServiceEndpoints read_service_endpoints(const EnvironmentLookup& environment) {
  ServiceEndpoints endpoints;
  for (const auto& setting : kSettings) {
    auto value = environment(setting.variable);
    // An override set to the empty string counts as unset, and the production value is used.
    endpoints.*setting.field = without_trailing_slashes(
        value && !value->empty() ? std::move(*value) : std::string(setting.production));
  }
  return endpoints;
}

// Environment changes made after the first call are never seen by later calls.
const ServiceEndpoints& service_endpoints() {
  // Built once under the static-initialisation guard, so concurrent first calls are safe.
  static const ServiceEndpoints endpoints = read_service_endpoints([](std::string_view variable) {
    // getenv gives null for an unset variable, which becomes nullopt.
    const char* value = std::getenv(std::string(variable).c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  });
  return endpoints;
}

std::string_view endpoint_host(std::string_view base) {
  // A base without "://" is taken to start at its host, so the bare-domain field comes back whole.
  // The host ends at the first "/", or at the end of the text.
  if (auto scheme = base.find("://"); scheme != std::string_view::npos) base.remove_prefix(scheme + 3);
  return base.substr(0, base.find('/'));
}

}  // namespace launch_core
