#include "launch/launcher_profiles.hpp"

#include "io/read_text_file.hpp"
#include "json/reader.hpp"
#include "store/store_file.hpp"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// An installer reads the file before it adds its profile: one that cannot be read, that a write
// cut short left empty or partial, or that a crash padded with NULs (up to gigabytes, which
// read_text_file refuses from the size alone) would stop or slow every later Forge or NeoForge
// install, so only a JSON document is worth keeping.
bool holds_a_document(const fs::path& file) {
  auto text = launch_core::read_text_file(file);
  return text && launch_core::json::parse(*text).has_value();
}

}  // namespace

AppResult<void> ensure_launcher_profiles(const fs::path& root) {
  constexpr std::string_view name = "launcher_profiles.json";
  const fs::path file = root / name;
  std::error_code ec;
  if (fs::is_regular_file(file, ec) && holds_a_document(file)) return {};
  auto written = write_store_text(file, launcher_profiles_body, StoreAccess::Shared);
  if (!written) {
    // A Forge player meets this file only here: the bare system message would not say which file.
    if (auto* io = std::get_if<app_error::Io>(&written.error())) io->file = name;
  }
  return written;
}

}  // namespace launcher
