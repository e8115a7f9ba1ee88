#pragma once

// launch/: the play pipeline, from the manifest to the game's exit, and the game process.

#include <filesystem>

#include "app_error.hpp"
#include "app_state.hpp"
#include "launch/main_window.hpp"
#include "progress.hpp"

namespace launcher {

// What one press of Play works with. Of `state` the run replaces the manifest cache with the
// manifest it fetches, and goes through its account and install-state records for account.json and
// state.json; `data_dir` is the run's own copy.
struct PlayContext {
  std::filesystem::path data_dir;
  AppState& state;
  EventEmitter emitter;  // progress and game events to the page
  MainWindow& window;    // hidden while the game runs, brought back when it ends
};

// One press of Play, run on a blocking thread: play_pipeline, with its failure written to the
// launcher log ("échec : ..."). Any unexpected failure escaping the pipeline is logged as
// "panique : <message>" and answered as Other "erreur interne : <message>", the message being the
// failure's own text, or "erreur inattendue" when it carries none.
AppResult<void> run_play(const PlayContext& context);

// Everything from the press to the end of the game: the manifest, the Microsoft session, the
// settings, the installation (reused when it still matches), the version, Java, the mods and
// files, the launch command, then the game itself, followed until it exits (whatever its exit
// code). Reports each stage to the page; the first failure ends the run and what was finished so
// far stays on disk.
AppResult<void> play_pipeline(const PlayContext& context);

}  // namespace launcher
