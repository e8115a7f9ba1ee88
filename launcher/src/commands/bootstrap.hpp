#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "app_error.hpp"
#include "app_state.hpp"
#include "commands/command_answer.hpp"
#include "json/json.hpp"
#include "manifest/manifest.hpp"
#include "shell/invocation.hpp"
#include "shell/runtime.hpp"
#include "store/account_store.hpp"
#include "store/settings.hpp"

namespace launcher {

// What the page needs to draw itself at start. Member names are the JSON keys.
struct BootstrapResult {
  std::string launcherVersion{};
  std::optional<Manifest> manifest{};          // none when the fetch failed
  std::optional<std::string> manifestError{};  // the fetch failure's display text
  std::optional<AccountSummary> account{};     // none when no usable account is stored
  Settings settings{};                         // as written by this bootstrap, normalised
  std::uint32_t maximumRamMb = 0;              // the largest maxRamMb the settings allow
  std::uint32_t totalRamMb = 0;
  bool updateAvailable = false;
  std::string gameDirectory{};  // <data>/instance as UTF-8, invalid bytes replaced
  bool operator==(const BootstrapResult&) const = default;
};

// The work of "bootstrap": makes the data directories, fetches the manifest on the blocking pool
// (caching it; a failed fetch only becomes manifestError), then writes the normalised settings
// back, every time. On a first start (no settings.json yet) the manifest's defaultMaxRamMb
// becomes the memory setting, then replies. A settings.json that cannot be read or parsed is
// moved aside first and that is told on standard error; when it cannot be moved it is not
// replaced, and the start goes on with the defaults. Fails when a directory or settings.json
// cannot be written, or when the fetch throws.
void bootstrap(AppState& state, shell::Runtime& runtime, Reply<BootstrapResult> reply);

void handle_bootstrap(shell::Invocation invocation);

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::BootstrapResult> {
  using T = launcher::BootstrapResult;
  static constexpr std::string_view name = "BootstrapResult";
  static constexpr auto fields = std::tuple{
      required("launcherVersion", &T::launcherVersion),
      optional("manifest", &T::manifest),
      optional("manifestError", &T::manifestError),
      optional("account", &T::account),
      required("settings", &T::settings),
      required("maximumRamMb", &T::maximumRamMb),
      required("totalRamMb", &T::totalRamMb),
      required("updateAvailable", &T::updateAvailable),
      required("gameDirectory", &T::gameDirectory),
  };
};

}  // namespace launch_core::json
