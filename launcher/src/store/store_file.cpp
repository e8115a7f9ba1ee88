#include "store/store_file.hpp"

#include <system_error>
#include <variant>

namespace launcher {

AppError store_read_error(const launch_core::CoreError& error) {
  if (const auto* io = std::get_if<launch_core::core_error::Io>(&error)) return io->source;
  return app_error::Format{error.message()};
}

AppResult<void> write_store_text(const std::filesystem::path& file, std::string_view text,
                                 StoreAccess access) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return app_fail(ec);
  // Without the flushes that replace_file makes, of the file and then of its directory, a crash soon
  // after the rename could leave an empty store on disk, or the old one, and a rotated refresh token
  // would be lost with it.
  if (auto error = launch_core::replace_file(file, text, access)) return app_fail(error);
  return {};
}

}  // namespace launcher
