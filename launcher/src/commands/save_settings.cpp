/*
 * Backs "save_settings": the page's settings are normalised, written, and the normalised copy is
 * returned so the page shows what was stored.
 */
#include "commands/save_settings.hpp"

#include <utility>

#include "app_state.hpp"
#include "commands/command_answer.hpp"
#include "commands/settings_arg.hpp"
#include "store/memory_limit.hpp"

namespace launcher {

AppResult<Settings> save_settings(const std::filesystem::path& data_dir, Settings settings) {
  // The limit is computed from this machine's total memory at each save, so the stored values can
  // differ from what the page sent.
  settings = normalize_settings(std::move(settings), memory_limit_mb(total_memory_mb()));
  // On a write failure, the page gets the write error instead of the settings.
  if (auto written = write_settings(data_dir, settings); !written)
    return app_fail(std::move(written.error()));
  return settings;
}

void handle_save_settings(shell::Invocation invocation) {
  auto settings = invocation.arg<Settings>("settings");
  if (!settings) return invocation.reject(std::move(settings.error()));
  answer(invocation, save_settings(invocation.app().state<AppState>().data_dir, std::move(*settings)));
}

}  // namespace launcher
