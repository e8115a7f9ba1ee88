#pragma once

#include <filesystem>

#include "app_error.hpp"
#include "shell/invocation.hpp"

namespace launcher {

// The work of "sign_out": removes account.json; an account already gone is no failure. Nothing
// else is touched (settings, state, caches, a pending sign-in).
AppResult<void> sign_out(const std::filesystem::path& data_dir);

void handle_sign_out(shell::Invocation invocation);

}  // namespace launcher
