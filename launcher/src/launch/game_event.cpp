/*
 * Serializes a game status and an optional exit code as compact JSON and emits it under the game
 * event name.
 */
#include "launch/game_event.hpp"

namespace launcher {

void emit_game_event(const ProgressReporter& reporter, std::string_view status,
                     std::optional<std::int32_t> code) {
  std::string payload;
  launch_core::json::write_compact(payload, GamePayload{std::string(status), code});
  reporter.emitter()(std::string(game_event), std::move(payload));
}

}  // namespace launcher
