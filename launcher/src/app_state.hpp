#pragma once

#include <atomic>
#include <filesystem>
#include <optional>

#include "auth/pending_sign_in.hpp"
#include "manifest/manifest.hpp"
#include "store/account_holder.hpp"
#include "store/install_state_record.hpp"
#include "utils/locked.hpp"

namespace launcher {

using launch_core::Locked;

// The one shared record of the run, owned by the shell's state registry and borrowed by handlers.
struct AppState {
  explicit AppState(std::filesystem::path data_dir) : data_dir(std::move(data_dir)) {}

  const std::filesystem::path data_dir;
  Locked<std::optional<Manifest>> manifest_cache;
  Locked<std::optional<PendingSignIn>> pending_sign_in;
  std::atomic<bool> sign_in_cancelled{false};
  std::atomic<bool> launching{false};
  // account.json and state.json, which commands change while a play run may be writing them.
  AccountHolder account{data_dir};
  InstallStateRecord install_state{data_dir};
};

// Replaces the cached manifest with a copy of `manifest`, made under the lock.
void store_manifest(Locked<std::optional<Manifest>>& cache, const Manifest& manifest);

// A copy of the cached manifest, taken under the lock; none before the first successful fetch.
std::optional<Manifest> manifest_snapshot(const AppState& state);

}  // namespace launcher
