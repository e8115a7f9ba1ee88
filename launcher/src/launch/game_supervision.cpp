/*
 * Ties the game process, the launcher log, the reporter's events and the main window together for
 * one run: the two events frame a blocking wait, and the window is brought back only after the
 * exit has been logged and sent.
 */
#include "launch/game_supervision.hpp"

#include <fmt/format.h>

#include <optional>

#include "core_error.hpp"
#include "launch/game_event.hpp"
#include "launcher_log.hpp"

namespace launcher {

AppResult<void> supervise_game(const std::filesystem::path& data_dir, const GameProcess& game,
                               const ProgressReporter& reporter, MainWindow& window,
                               bool keep_launcher_open) {
  append_launcher_log(data_dir, "jeu démarré");
  emit_game_event(reporter, "started", std::nullopt);
  if (!keep_launcher_open) window.hide();

  const AppResult<GameExit> exit = game_exit_result(game.wait());
  if (!exit) return std::unexpected(exit.error());

  append_launcher_log(data_dir,
                      fmt::format("jeu terminé (code {})", launch_core::optional_status(exit->code)));
  emit_game_event(reporter, "exited", exit->code);
  bring_to_front(window);
  return {};
}

}  // namespace launcher
