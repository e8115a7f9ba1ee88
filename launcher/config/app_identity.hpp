#pragma once

#include <string_view>

namespace launcher {

// The application's identity; the one source of the launcher version used everywhere.
inline constexpr std::string_view kProductName = "Thornvale Launcher";
inline constexpr std::string_view kAppVersion = "1.1.0";
inline constexpr std::string_view kBundleIdentifier = "com.quorbex.selbor.launcher";
inline constexpr std::string_view kMainWindow = "main";

}  // namespace launcher
