#pragma once

#include <atomic>
#include <filesystem>
#include <optional>

#include "auth/pending_sign_in.hpp"
#include "locked.hpp"
#include "manifest/manifest.hpp"

namespace launcher {

// The one shared record of the run, owned by the shell's state registry and borrowed by handlers.
struct AppState {
  explicit AppState(std::filesystem::path data_dir) : data_dir(std::move(data_dir)) {}

  const std::filesystem::path data_dir;
  Locked<std::optional<Manifest>> manifest_cache;
  Locked<std::optional<PendingSignIn>> pending_sign_in;
  std::atomic<bool> sign_in_cancelled{false};
  std::atomic<bool> launching{false};
};

// Replaces the cached manifest with a copy of `manifest`, made under the lock.
void store_manifest(Locked<std::optional<Manifest>>& cache, const Manifest& manifest);

// A copy of the cached manifest, taken under the lock; none before the first successful fetch.
std::optional<Manifest> manifest_snapshot(const AppState& state);

}  // namespace launcher
