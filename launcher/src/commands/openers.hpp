#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "app_error.hpp"
#include "commands/command_answer.hpp"
#include "opener.hpp"
#include "shell/invocation.hpp"
#include "shell/runtime.hpp"

namespace launcher {

// The work of "open_external": shows a web link in the browser, from the blocking pool.
void open_external(std::string url, shell::Runtime& runtime, Reply<void> reply,
                   std::span<const std::string> openers = system_openers());

// The work of "open_game_folder": makes <data>/instance when it is missing, then shows it in the
// file manager from the blocking pool.
void open_game_folder(const std::filesystem::path& data_dir, shell::Runtime& runtime, Reply<void> reply,
                      std::span<const std::string> openers = system_openers());

// Reads the `url` argument first; an argument error answers the page and nothing is run.
void handle_open_external(shell::Invocation invocation);
void handle_open_game_folder(shell::Invocation invocation);

}  // namespace launcher
