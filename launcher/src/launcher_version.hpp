#pragma once

#include <string_view>

namespace launcher {

// The version of this launcher, shown to the page and compared with the manifest's newest release.
inline constexpr std::string_view kLauncherVersion = "1.1.0";

}  // namespace launcher
