/*
 * Reads, writes and tidies the settings kept in settings.json under the data folder. load_settings
 * falls back to the defaults silently on any failure. load_settings_for_start tells a missing file
 * apart from one that is present but unusable, and moves the unusable one aside before the caller
 * writes over it. normalize_settings is applied on its own to clamp the heap size and drop a blank
 * Java path.
 */
#include "store/settings.hpp"

#include <algorithm>
#include <system_error>
#include <utility>
#include <variant>

#include "store/set_aside.hpp"
#include "store/store_file.hpp"
#include "text/white_space.hpp"

namespace launcher {
namespace {

constexpr std::uint32_t kMinimumRamMb = 1024;

std::filesystem::path settings_file(const std::filesystem::path& data_dir) {
  return data_dir / "settings.json";
}

// Only an Io error for a missing file counts here. A Format error, or any other Io error, means a
// file is there but cannot be used.
bool missing(const AppError& why) {
  const auto* io = std::get_if<app_error::Io>(&why);
  return io && io->source == std::errc::no_such_file_or_directory;
}

}  // namespace

Settings load_settings(const std::filesystem::path& data_dir) {
  return read_store<Settings>(settings_file(data_dir)).value_or(Settings{});
}

StartSettings load_settings_for_start(const std::filesystem::path& data_dir) {
  const auto file = settings_file(data_dir);
  auto stored = read_store_or_error<Settings>(file);
  if (stored) return {.settings = std::move(*stored)};
  // No file yet, so the defaults are used and there is nothing to set aside.
  if (missing(stored.error())) return {};
  // kept_as holds the outcome of the move, which may itself be an error. may_replace then forbids
  // writing over the file that stayed in place.
  return {.unreadable = UnreadableSettings{std::move(stored.error()), set_aside_unreadable(file)}};
}

AppResult<void> write_settings(const std::filesystem::path& data_dir, const Settings& settings) {
  return write_store(settings_file(data_dir), settings, StoreAccess::Shared);
}

Settings normalize_settings(Settings settings, std::uint32_t limit_mb) {
  // The floor wins over the limit. With maxRamMb 512 and a limit of 800 the result is 1024. With
  // 16384 and a limit of 6144 it is 6144.
  settings.maxRamMb =
      settings.maxRamMb < kMinimumRamMb ? kMinimumRamMb : std::min(settings.maxRamMb, limit_mb);
  if (settings.javaPath && is_blank(*settings.javaPath)) settings.javaPath.reset();
  return settings;
}

}  // namespace launcher
