#include "store/settings.hpp"

#include <algorithm>

#include "store/store_file.hpp"
#include "text/white_space.hpp"

namespace launcher {
namespace {

constexpr std::uint32_t kMinimumRamMb = 1024;

std::filesystem::path settings_file(const std::filesystem::path& data_dir) {
  return data_dir / "settings.json";
}

}  // namespace

Settings load_settings(const std::filesystem::path& data_dir) {
  return read_store<Settings>(settings_file(data_dir)).value_or(Settings{});
}

AppResult<void> write_settings(const std::filesystem::path& data_dir, const Settings& settings) {
  return write_store(settings_file(data_dir), settings, StoreAccess::Shared);
}

Settings normalize_settings(Settings settings, std::uint32_t limit_mb) {
  settings.maxRamMb =
      settings.maxRamMb < kMinimumRamMb ? kMinimumRamMb : std::min(settings.maxRamMb, limit_mb);
  if (settings.javaPath && is_blank(*settings.javaPath)) settings.javaPath.reset();
  return settings;
}

}  // namespace launcher
