/*
 * Forwards "sign_out" to the account holder and answers the page with its result.
 */
#include "commands/sign_out.hpp"

#include "app_state.hpp"
#include "commands/command_answer.hpp"

namespace launcher {

void handle_sign_out(shell::Invocation invocation) {
  answer(invocation, invocation.app().state<AppState>().account.sign_out());
}

}  // namespace launcher
