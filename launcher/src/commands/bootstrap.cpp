#include "commands/bootstrap.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "commands/command_answer.hpp"
#include "commands/update_check.hpp"
#include "config/app_identity.hpp"
#include "launcher_dirs.hpp"
#include "manifest/fetch.hpp"
#include "store/memory_limit.hpp"
#include "utils/path_text.hpp"

namespace launcher {
namespace {

// A user who has never saved settings gets the community's memory default; the settings file
// written by every bootstrap marks that this has happened.
bool first_start(const std::filesystem::path& data_dir) {
  std::error_code ec;
  const auto status = std::filesystem::status(data_dir / "settings.json", ec);
  return ec || !std::filesystem::exists(status);
}

}  // namespace

AppResult<BootstrapResult> bootstrap(AppState& state, shell::Runtime& runtime) {
  const auto data_dir = state.data_dir;
  if (auto made = create_launcher_dirs(data_dir); !made) return app_fail(std::move(made.error()));

  auto fetched = runtime.run_blocking([] { return fetch_manifest(); });
  if (!fetched) return app_fail(app_error::Other{std::move(fetched.error())});
  BootstrapResult result{.launcherVersion = std::string(kAppVersion)};
  if (*fetched) {
    store_manifest(state.manifest_cache, **fetched);
    result.manifest = std::move(**fetched);
  } else {
    result.manifestError = fetched->error().display();
  }

  const auto limit = memory_limit_mb(total_memory_mb());
  auto settings = load_settings(data_dir);
  if (result.manifest && first_start(data_dir)) settings.maxRamMb = result.manifest->java.defaultMaxRamMb;
  result.settings = normalize_settings(std::move(settings), limit);
  if (auto written = write_settings(data_dir, result.settings); !written)
    return app_fail(std::move(written.error()));

  result.updateAvailable = result.manifest && result.manifest->launcher.version &&
                           is_newer_version(*result.manifest->launcher.version);
  if (auto account = load_account(data_dir)) result.account = account_summary(*account);
  result.totalRamMb = total_memory_mb();
  result.maximumRamMb = limit;
  result.gameDirectory = launch_core::path_text(data_dir / "instance");
  return result;
}

void handle_bootstrap(shell::Invocation invocation) {
  const auto& app = invocation.app();
  answer(invocation, bootstrap(app.state<AppState>(), app.runtime()));
}

}  // namespace launcher
