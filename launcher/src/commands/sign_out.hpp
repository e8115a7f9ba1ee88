#pragma once

#include "shell/invocation.hpp"

namespace launcher {

// "sign_out": removes account.json and forgets an account held in memory (AccountHolder); an
// account already gone is no failure. Nothing else is touched (settings, state, caches, a pending
// sign-in).
void handle_sign_out(shell::Invocation invocation);

}  // namespace launcher
