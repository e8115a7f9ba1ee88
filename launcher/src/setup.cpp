/*
 * Sets the application up and tears it down. setup_app creates the data directory and the launcher
 * directories before it registers AppState, and end_app writes a held account at teardown.
 */
#include "setup.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

#include "app_state.hpp"
#include "end_bound.hpp"
#include "launcher_dirs.hpp"

namespace launcher {

AppResult<void> setup_app(const shell::AppHandle& app) {
  auto data_dir = app.app_data_dir();
  if (!data_dir)
    return app_fail(app_error::Other{fmt::format("dossier de données introuvable : {}", data_dir.error())});
  std::error_code ec;
  std::filesystem::create_directories(*data_dir, ec);
  if (ec) return app_fail(ec);
  if (auto made = create_launcher_dirs(*data_dir); !made) return made;
  // This is reached only once every directory exists, so a failed setup registers no AppState.
  app.manage<AppState>(std::move(*data_dir));
  return {};
}

void end_app(AppState& state) {
  if (auto saved = state.account.flush(kTokenAnswerWait); !saved)
    fmt::print(stderr, "le compte renouvelé n'a pas pu être enregistré : {}\n", saved.error().display());
}

}  // namespace launcher
