#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/json.hpp"
#include "progress.hpp"

namespace launcher {

// The page event that tells when the game has started and when it has ended.
inline constexpr std::string_view game_event = "thornvale://game";

struct GamePayload {
  std::string status;                  // "started" or "exited"
  std::optional<std::int32_t> code{};  // with "exited": the exit code, none when a signal ended the game
  bool operator==(const GamePayload&) const = default;
};

// Sends the event to every listener through the run's emitter, unthrottled; a lost event does not
// concern the run.
void emit_game_event(const ProgressReporter& reporter, std::string_view status,
                     std::optional<std::int32_t> code);

}  // namespace launcher

template <>
struct launch_core::json::Record<launcher::GamePayload> {
  static constexpr std::string_view name = "GamePayload";
  static constexpr auto fields = std::tuple{json::required("status", &launcher::GamePayload::status),
                                            json::optional("code", &launcher::GamePayload::code)};
};
