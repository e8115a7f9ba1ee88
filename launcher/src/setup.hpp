#pragma once

#include "app_error.hpp"
#include "shell/app_handle.hpp"

namespace launcher {

// The setup hook: makes the data directory and its sub-directories, then registers AppState.
AppResult<void> setup_app(const shell::AppHandle& app);

struct AppState;

// The teardown hook, once the window has closed: a renewed account that the disk did not take
// (AccountHolder) is written now, its last chance before the launcher's memory goes, after the
// answer to a token request still out (kTokenAnswerWait at most). A write that still fails is said
// on standard error.
void end_app(AppState& state);

}  // namespace launcher
