/*
 * Tests the shell configuration the launcher builds: its application identity, its single main
 * window, package data, the window icon, the content security policy and the generated app
 * context. The security policy names the distribution server's origin. The test that moves every
 * service to the fake server therefore expects that server's address in the configured policy.
 */
#include "config/shell_config.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/app_context.hpp"
#include "config/security_policy.hpp"
#include "testing/service_server.hpp"

namespace {

TEST(ShellConfig, HoldsTheApplicationIdentityAndWindow) {
  const auto config = launcher::shell_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->product_name, "Thornvale Launcher");
  EXPECT_EQ(config->app_version, "1.1.0");
  EXPECT_EQ(config->bundle_identifier, "com.quorbex.selbor.launcher");
  EXPECT_EQ(config->macos_minimum_version, "10.13");
  EXPECT_EQ(config->development_address, (shell::Url{"http", "localhost", 1420, "/"}));
  EXPECT_EQ(config->bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));

  // Exactly one window, the main one.
  ASSERT_EQ(config->window_settings.size(), 1u);
  const auto& window = config->window_settings[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.title, "Thornvale Launcher");
  EXPECT_EQ(window.width, 1100);
  EXPECT_EQ(window.height, 660);
  EXPECT_EQ(window.min_width, 640);
  EXPECT_EQ(window.min_height, 420);
  EXPECT_TRUE(window.center);
  EXPECT_FALSE(window.drag_drop_enabled);
  EXPECT_FALSE(window.zoom_hotkeys_enabled);
  EXPECT_EQ(window.theme, shell::Theme::Dark);
}

TEST(ShellConfig, PackageInfoAndWindowIcon) {
  const auto config = launcher::shell_config();
  ASSERT_TRUE(config) << config.error();
  const auto& package = config->package_info;
  EXPECT_EQ(package.name, "Thornvale Launcher");
  EXPECT_EQ(package.version, (shell::SemVer{1, 1, 0, "", ""}));
  EXPECT_EQ(package.authors, std::string("Quorbex <") + THORNVALE_CREDIT_URL + ">");
  EXPECT_EQ(package.description, "Selbor - Launcher");
  EXPECT_EQ(package.package_name, "selbor-launcher");

  const auto& icon = config->window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels × 4 bytes of RGBA gives 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // A converted image, not a blank or garbled one: some pixels opaque, some not.
  bool opaque = false;
  bool transparent = false;
  // Starting at 3 and stepping by 4 visits each pixel's alpha byte only.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
    opaque |= icon.rgba[i] == 255;
    transparent |= icon.rgba[i] < 255;
  }
  EXPECT_TRUE(opaque);
  EXPECT_TRUE(transparent);
}

TEST(SecurityPolicy, FiveDirectivesWithTheMakersOrigin) {
  // The given origin appears only in img-src and connect-src; styles allow unsafe-inline, and
  // images and fonts also allow data: URLs.
  EXPECT_EQ(launcher::security_policy("https://selbor.quorbex.com"),
            "default-src 'self'; img-src 'self' https://selbor.quorbex.com data:; style-src 'self' "
            "'unsafe-inline'; "
            "font-src 'self' data:; connect-src 'self' https://selbor.quorbex.com");
}

// A distribution server moved at run time serves the manifest's pictures too: the page must be
// allowed to show them from there, not from the built-in address.
TEST(SecurityPolicy, NamesTheDistributionServerInForce) {
  const auto& server = testing::service_server();  // moves every service, the distribution's included
  const auto config = launcher::shell_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->security_policy,
            launcher::security_policy(fmt::format("https://127.0.0.1:{}", server.port())));
}

TEST(SecurityPolicy, WebOriginIsSchemeHostAndPort) {
  // The path, a lone trailing slash included, is dropped and an explicit port kept.
  const std::pair<const char*, const char*> cases[] = {
      {"https://selbor.quorbex.com", "https://selbor.quorbex.com"},
      {"https://selbor.quorbex.com/", "https://selbor.quorbex.com"},
      {"https://127.0.0.1:8443/static/selbor-launcher", "https://127.0.0.1:8443"},
  };
  for (const auto& [address, origin] : cases) EXPECT_EQ(launcher::web_origin(address), origin) << address;
  // A plain http address and one without a scheme give no origin.
  EXPECT_FALSE(launcher::web_origin("http://selbor.quorbex.com"));
  EXPECT_FALSE(launcher::web_origin("selbor.quorbex.com"));
}

TEST(AppContext, GrantResolvesToEventListeningOnTheMainWindow) {
  // Built from an empty asset table, the context allows only listening and unlistening to events
  // on the main window, and grants that window nine permissions.
  const auto context = launcher::generate_app_context(shell::AssetTable{});
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->allow_list,
            (std::vector<shell::AllowedCommand>{{"shell:event.listen", "main", true},
                                                {"shell:event.unlisten", "main", true}}));
  EXPECT_EQ(context->config.window_grant.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(context->config.window_grant.permissions.size(), 9u);
}

}  // namespace
