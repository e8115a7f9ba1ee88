#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shell/semver.hpp"
#include "shell/url.hpp"

namespace shell {

enum class Theme { Light, Dark };

// One window of the configuration. Fields not listed keep the toolkit's defaults (resizable,
// decorated, visible and focused at start, not full screen).
struct WindowSettings {
  std::string label;
  std::string url;  // a page of the asset table, relative to the application origin
  std::string title;
  int width = 800;  // inner size in logical pixels
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool center = false;
  // This shell never intercepts file drops nor offers keyboard zoom; a configuration asking for
  // either is refused when the application is built rather than silently ignored.
  bool drag_drop_enabled = false;
  bool zoom_hotkeys_enabled = false;
  std::optional<Theme> theme;  // none: follow the system
};

// 8-bit RGBA pixels, row by row from the top.
struct Image {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The application's identity as the shell reports it (application name, version queries).
struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Which shell permission sets the pages of some windows receive.
struct Grant {
  std::vector<std::string> windows;      // literal window labels
  bool local = true;                     // applies to the application's own pages
  std::vector<std::string> permissions;  // permission-set names, e.g. "event:default"
};

// The application's embedded configuration, read by the shell when the application is built.
struct ShellConfig {
  std::string product_name;
  std::string app_version;
  std::string bundle_identifier;  // names the per-user data directory
  std::vector<WindowSettings> window_settings;
  std::string security_policy;  // content security policy sent with each document
  std::filesystem::path page_directory;
  Url development_address;
  std::vector<std::string> bundle_icons;  // packaging only
  std::string macos_minimum_version;      // packaging only
  Image window_icon;
  PackageInfo package_info;
  Grant window_grant;
};

}  // namespace shell
