/*
 * Creates the launcher's subdirectories below the data directory, stopping at the first filesystem
 * error.
 */
#include "launcher_dirs.hpp"

#include <array>
#include <string_view>
#include <system_error>

namespace launcher {

AppResult<void> create_launcher_dirs(const std::filesystem::path& data_dir) {
  static constexpr std::array<std::string_view, 5> kDirs = {"minecraft", "instance", "instance/mods",
                                                            "instance/logs", "cache"};
  for (const auto dir : kDirs) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir / dir, ec);
    // Failures come back through ec, not exceptions, so the directories after the failing one are
    // left unmade.
    if (ec) return app_fail(ec);
  }
  return {};
}

}  // namespace launcher
