#pragma once

// commands/: the twelve page commands: the dispatcher and one handler per concern.

#include <span>
#include <string_view>

#include "shell/invocation.hpp"

namespace launcher {

// A command handler runs as a task of the shell's runtime and answers the invocation itself.
using CommandHandler = void (*)(shell::Invocation invocation);

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
};

// The twelve commands the page may call.
std::span<const CommandEntry> command_table();

// The entry whose name matches exactly (byte for byte, case-sensitive), or none.
const CommandEntry* find_command(std::string_view name);

// The shell's dispatcher: starts the matching handler as a task and returns true, or returns false
// for any other name (the shell then answers "not found").
bool invoke_handler(shell::Invocation& invocation);

}  // namespace launcher
