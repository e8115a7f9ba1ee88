#include "app_state.hpp"

namespace launcher {

std::optional<Manifest> manifest_snapshot(const AppState& state) {
  return state.manifest_cache.with([](const std::optional<Manifest>& cached) { return cached; });
}

}  // namespace launcher
