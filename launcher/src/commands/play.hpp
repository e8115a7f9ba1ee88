#pragma once

#include <atomic>
#include <functional>

#include "app_error.hpp"
#include "commands/command_answer.hpp"
#include "shell/invocation.hpp"
#include "shell/runtime.hpp"

namespace launcher {

// One play run, from the manifest check to the game's exit.
using PlayRun = std::move_only_function<AppResult<void>()>;

// The work of "play": runs `run` on the blocking pool unless a launch is already in progress
// (Other "un lancement est déjà en cours", answered at once). `launching` (AppState's flag) is
// taken with one atomic exchange, so of two plays sent together exactly one runs, and it is given
// back once the run has ended, however it ended, before the reply.
void play(std::atomic<bool>& launching, shell::Runtime& runtime, PlayRun run, Reply<void> reply);

// Runs the play pipeline with the application's events and window; answers once the game has
// exited, or with the run's failure.
void handle_play(shell::Invocation invocation);

}  // namespace launcher
