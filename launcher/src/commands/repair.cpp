/*
 * Forwards "repair" to the install state record and answers the page with its result.
 */
#include "commands/repair.hpp"

#include "app_state.hpp"
#include "commands/command_answer.hpp"

namespace launcher {

void handle_repair(shell::Invocation invocation) {
  answer(invocation, invocation.app().state<AppState>().install_state.repair());
}

}  // namespace launcher
