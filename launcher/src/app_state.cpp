/*
 * Reads and writes AppState's manifest cache only under its lock, copying the manifest in and out.
 */
#include "app_state.hpp"

namespace launcher {

void store_manifest(Locked<std::optional<Manifest>>& cache, const Manifest& manifest) {
  cache.with([&manifest](std::optional<Manifest>& cached) { cached = manifest; });
}

std::optional<Manifest> manifest_snapshot(const AppState& state) {
  return state.manifest_cache.with([](const std::optional<Manifest>& cached) { return cached; });
}

}  // namespace launcher
