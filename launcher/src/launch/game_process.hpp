#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app_error.hpp"
#include "launch_command.hpp"
#include "progress.hpp"

namespace launcher {

// <data>/instance/logs/selbor-latest.log: the game's standard output and error, emptied at every
// start, never read by the launcher.
std::filesystem::path game_log_path(const std::filesystem::path& data_dir);

// How the game ended: its exit code (0 to 255), or none when a signal ended it.
struct GameExit {
  std::optional<std::int32_t> code;
  bool operator==(const GameExit&) const = default;
};

// A started game. The launcher only ever waits for it: nothing here signals it, and dropping the
// object leaves it running.
class GameProcess {
 public:
  pid_t id() const { return pid_; }

  // Blocks until the game ends, however long that takes.
  std::expected<GameExit, std::error_code> wait() const;

 private:
  friend AppResult<GameProcess> start_game(const std::filesystem::path&, const launch_core::LaunchCommand&,
                                           ProgressReporter&);
  explicit GameProcess(pid_t pid) : pid_(pid) {}
  pid_t pid_;
};

// Starts the command with standard input on the null device, standard output and error into the
// emptied game log, in its working directory (created when missing) and with this process's
// environment plus the command's pairs, after entering the stage "Démarrage du jeu". A bare
// program name is looked up on PATH. The game starts with no blocked signal, in a process group of
// its own, so that a signal aimed at the launcher's group does not reach it. Fails with Io when a
// directory or the log cannot be made, and with Launch "impossible de démarrer {} ({})" when the
// process cannot be started.
AppResult<GameProcess> start_game(const std::filesystem::path& data_dir,
                                  const launch_core::LaunchCommand& command, ProgressReporter& reporter);

// The outcome of waiting as the launcher reports it: a failed wait is Launch
// "suivi du processus impossible ({})".
AppResult<GameExit> game_exit_result(std::expected<GameExit, std::error_code> outcome);

}  // namespace launcher
