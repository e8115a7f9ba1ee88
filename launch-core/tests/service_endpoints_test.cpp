/*
 * Tests read_service_endpoints, which fills ServiceEndpoints from environment variables and falls
 * back to production values, and endpoint_host, which takes the host part of a base address.
 * endpoint_settings pairs each field, as a member pointer, with its variable and production value;
 * the first test walks that table.
 */
#include "service_endpoints.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace launch_core {
namespace {

// Builds an EnvironmentLookup over a fixed map; std::less<> lets find take the string_view without
// building a string.
EnvironmentLookup environment_of(std::map<std::string, std::string, std::less<>> values) {
  return [values = std::move(values)](std::string_view variable) -> std::optional<std::string> {
    auto found = values.find(variable);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ServiceEndpoints, ProductionValuesWithoutEnvironment) {
  const auto endpoints = read_service_endpoints(environment_of({}));
  EXPECT_EQ(endpoints.mojang_meta, "https://launchermeta.mojang.com");
  EXPECT_EQ(endpoints.xsts, "https://xsts.auth.xboxlive.com");
  EXPECT_EQ(endpoints.xbox_auth_domain, "auth.xboxlive.com");
  std::set<std::string_view> variables;
  for (const auto& setting : endpoint_settings()) {
    // Reads the member that the setting's pointer names.
    EXPECT_EQ(endpoints.*setting.field, setting.production) << setting.variable;
    EXPECT_FALSE(setting.production.empty()) << setting.variable;
    EXPECT_NE(setting.production.back(), '/') << setting.variable;
    EXPECT_TRUE(variables.insert(setting.variable).second) << setting.variable << " used twice";
  }
  // The table has 18 settings. Each has its own variable and a non-empty production value without
  // a trailing slash.
  EXPECT_EQ(variables.size(), 18u);
}

TEST(ServiceEndpoints, OverridesKeepTheirPathPrefix) {
  // An override's trailing slashes are all stripped while its path prefix stays, so "//" leaves
  // only the origin. An empty value falls back to production, and an unset variable such as the
  // one for quilt_meta keeps its production value.
  const auto endpoints = read_service_endpoints(environment_of({
      {"THORNVALE_ENDPOINT_FABRIC_META", "https://127.0.0.1:4443/fabric-meta/"},
      {"THORNVALE_ENDPOINT_DISTRIBUTION", "https://127.0.0.1:4443//"},
      {"THORNVALE_ENDPOINT_XSTS", ""},
  }));
  EXPECT_EQ(endpoints.fabric_meta, "https://127.0.0.1:4443/fabric-meta");
  EXPECT_EQ(endpoints.distribution, "https://127.0.0.1:4443");
  EXPECT_EQ(endpoints.xsts, "https://xsts.auth.xboxlive.com") << "an empty variable counts as unset";
  EXPECT_EQ(endpoints.quilt_meta, "https://meta.quiltmc.org");
}

TEST(ServiceEndpoints, HostOfBaseAddress) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"https://api.minecraftservices.com", "api.minecraftservices.com"},
      {"https://127.0.0.1:4443/textures", "127.0.0.1:4443"},
      {"auth.xboxlive.com", "auth.xboxlive.com"},
      {"http://example.org/a/b", "example.org"},
  };
  // The host is whatever follows the scheme up to the first slash, port included; a value without
  // a scheme comes back unchanged.
  for (const auto& [base, host] : cases) EXPECT_EQ(endpoint_host(base), host) << base;
}

}  // namespace
}  // namespace launch_core
