/*
 * Maps each page command name to its handler in a fixed table and starts the matching handler as a
 * runtime task, so dispatch returns without waiting for the command's work.
 */
#include "commands/dispatch.hpp"

#include <algorithm>
#include <array>

#include "commands/bootstrap.hpp"
#include "commands/openers.hpp"
#include "commands/pictures.hpp"
#include "commands/play.hpp"
#include "commands/repair.hpp"
#include "commands/save_settings.hpp"
#include "commands/sign_in.hpp"
#include "commands/sign_out.hpp"

namespace launcher {
namespace {

// The array's size is part of its type, so adding a command means raising that count too.
constexpr std::array<CommandEntry, 12> kCommands = {{
    {"play", handle_play},
    {"repair", handle_repair},
    {"sign_out", handle_sign_out},
    {"ad_image", handle_ad_image},
    {"bootstrap", handle_bootstrap},
    {"player_skin", handle_player_skin},
    {"sign_in_wait", handle_sign_in_wait},
    {"save_settings", handle_save_settings},
    {"sign_in_start", handle_sign_in_start},
    {"open_external", handle_open_external},
    {"sign_in_cancel", handle_sign_in_cancel},
    {"open_game_folder", handle_open_game_folder},
}};

}  // namespace

std::span<const CommandEntry> command_table() {
  return kCommands;
}

const CommandEntry* find_command(std::string_view name) {
  // Searches linearly and compares each entry's name with `name`, byte for byte.
  const auto it = std::ranges::find(kCommands, name, &CommandEntry::name);
  return it == kCommands.end() ? nullptr : &*it;
}

bool invoke_handler(shell::Invocation& invocation) {
  const auto* entry = find_command(invocation.command());
  if (!entry) return false;
  // The runtime is reached before the invocation is moved into the task; once this returns true,
  // the caller's invocation is a moved-from object.
  auto& runtime = invocation.app().runtime();
  // The handler runs later on the runtime and owns the invocation, so it alone answers the page.
  runtime.spawn([handler = entry->handler, invocation = std::move(invocation)]() mutable {
    handler(std::move(invocation));
  });
  return true;
}

}  // namespace launcher
