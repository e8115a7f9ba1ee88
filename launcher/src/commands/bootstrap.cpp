#include "commands/bootstrap.hpp"

#include <fmt/format.h>

#include <cstdio>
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

// Start-up tells what it did on its standard error, like the rest of the start: the launcher log
// is the play runs' own.
void report_unreadable_settings(const UnreadableSettings& unreadable) {
  const auto why = unreadable.why.display();
  if (unreadable.kept_as) {
    fmt::print(stderr,
               "paramètres illisibles ({}) : settings.json est gardé sous le nom {}, les paramètres par "
               "défaut le remplacent\n",
               why, launch_core::path_text(*unreadable.kept_as));
  } else {
    fmt::print(stderr,
               "paramètres illisibles ({}) : settings.json n'a pas pu être mis de côté ({}), il est gardé "
               "tel quel et les paramètres par défaut ne sont pas enregistrés\n",
               why, unreadable.kept_as.error().display());
  }
}

// What follows the manifest fetch, on a command thread again.
AppResult<BootstrapResult> finish_bootstrap(AppState& state, AppResult<Manifest> fetched) {
  const auto& data_dir = state.data_dir;
  BootstrapResult result{.launcherVersion = std::string(kAppVersion)};
  if (fetched) {
    store_manifest(state.manifest_cache, *fetched);
    result.manifest = std::move(*fetched);
  } else {
    result.manifestError = fetched.error().display();
  }

  const auto limit = memory_limit_mb(total_memory_mb());
  auto loaded = load_settings_for_start(data_dir);
  if (loaded.unreadable) report_unreadable_settings(*loaded.unreadable);
  auto settings = std::move(loaded.settings);
  if (result.manifest && first_start(data_dir)) settings.maxRamMb = result.manifest->java.defaultMaxRamMb;
  result.settings = normalize_settings(std::move(settings), limit);
  if (loaded.may_replace()) {
    if (auto written = write_settings(data_dir, result.settings); !written)
      return app_fail(std::move(written.error()));
  }

  result.updateAvailable = result.manifest && result.manifest->launcher.version &&
                           is_newer_version(*result.manifest->launcher.version);
  if (auto signed_in = state.account.current()) result.account = account_summary(signed_in->account);
  result.totalRamMb = total_memory_mb();
  result.maximumRamMb = limit;
  result.gameDirectory = launch_core::path_text(data_dir / "instance");
  return result;
}

}  // namespace

void bootstrap(AppState& state, shell::Runtime& runtime, Reply<BootstrapResult> reply) {
  if (auto made = create_launcher_dirs(state.data_dir); !made)
    return reply(app_fail(std::move(made.error())));
  // A fetch that throws fails the command; one that fails only becomes manifestError. AppState
  // lives for the whole run.
  runtime.run_blocking(
      [] { return fetch_manifest(); },
      [&state, reply = std::move(reply)](std::expected<AppResult<Manifest>, std::string> fetched) mutable {
        if (!fetched) return reply(app_fail(app_error::Other{std::move(fetched.error())}));
        reply(finish_bootstrap(state, std::move(*fetched)));
      });
}

void handle_bootstrap(shell::Invocation invocation) {
  const auto app = invocation.app();
  bootstrap(app.state<AppState>(), app.runtime(), reply_to<BootstrapResult>(std::move(invocation)));
}

}  // namespace launcher
