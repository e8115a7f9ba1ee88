/*
 * Assembles the launcher's embedded shell configuration from fixed identity values, the main
 * window's settings and grant, icons and package info. Its security policy is built around the
 * https origin of the distribution server in force. Every parse or check that fails stops the
 * build and returns its message, so a caller gets either a complete configuration or a reason.
 */
#include "config/shell_config.hpp"

#include <fmt/format.h>

#include "config/app_identity.hpp"
#include "config/security_policy.hpp"
#include "config/window_icon.hpp"
#include "service_endpoints.hpp"

namespace launcher {
namespace {

// The icon is square, so its RGBA buffer must hold 32 * 32 * 4 = 4096 bytes.
constexpr std::uint32_t kIconSide = 32;

shell::WindowSettings main_window() {
  shell::WindowSettings window;
  window.label = kMainWindow;
  window.url = "index.html";
  window.title = kProductName;
  window.width = 1100;
  window.height = 660;
  window.min_width = 640;
  window.min_height = 420;
  window.center = true;
  window.drag_drop_enabled = false;
  window.zoom_hotkeys_enabled = false;
  window.theme = shell::Theme::Dark;
  return window;
}

// The grant names only the window labelled kMainWindow, so the permissions listed apply to that
// window's page alone.
shell::Grant main_window_grant() {
  return shell::Grant{
      .windows = {std::string(kMainWindow)},
      .local = true,
      .permissions = {"path:default", "event:default", "window:default", "webview:default", "app:default",
                      "image:default", "resources:default", "menu:default", "tray:default"},
  };
}

}  // namespace

std::expected<std::string, std::string> web_origin(std::string_view address) {
  auto url = shell::parse_url(address);
  if (!url) return std::unexpected(url.error());
  if (url->scheme != "https")
    return std::unexpected(fmt::format("the maker's origin {} is not https", address));
  return url->port ? fmt::format("https://{}:{}", url->host, *url->port)
                   : fmt::format("https://{}", url->host);
}

std::expected<shell::ShellConfig, std::string> shell_config() {
  shell::ShellConfig config;
  config.product_name = kProductName;
  config.app_version = kAppVersion;
  config.bundle_identifier = kBundleIdentifier;
  config.window_settings = {main_window()};

  // The page shows pictures from wherever the distribution server is, moved at run time or not.
  const auto origin = web_origin(launch_core::service_endpoints().distribution);
  if (!origin) return std::unexpected(origin.error());
  config.security_policy = security_policy(*origin);
  // The development address is parsed here, so a malformed value fails the configuration instead
  // of reaching the shell.
  auto development = shell::parse_url("http://localhost:1420/");
  if (!development) return std::unexpected(development.error());
  config.development_address = *development;
  config.page_directory = "../../ui";
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  config.macos_minimum_version = "10.13";

  auto version = shell::parse_semver(kAppVersion);
  if (!version) return std::unexpected(version.error());
  config.package_info = shell::PackageInfo{
      .name = std::string(kProductName),
      .version = *version,
      .authors = fmt::format("Quorbex <{}>", THORNVALE_CREDIT_URL),
      .description = "Selbor - Launcher",
      .package_name = "selbor-launcher",
  };
  config.window_grant = main_window_grant();

  // The byte count is checked before copying, so a wrongly sized conversion fails here rather than
  // giving the shell an image that disagrees with its declared 32x32 size.
  const auto icon = window_icon_rgba();
  if (icon.size() != std::size_t{kIconSide} * kIconSide * 4)
    return std::unexpected(fmt::format("the window icon has {} bytes, not 32x32 RGBA", icon.size()));
  config.window_icon =
      shell::Image{.rgba = {icon.begin(), icon.end()}, .width = kIconSide, .height = kIconSide};
  return config;
}

}  // namespace launcher
