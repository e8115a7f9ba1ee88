#pragma once

#include "app_error.hpp"
#include "app_state.hpp"
#include "auth/device_code.hpp"
#include "auth/poll_timer.hpp"
#include "commands/command_answer.hpp"
#include "shell/invocation.hpp"
#include "shell/runtime.hpp"
#include "store/account_store.hpp"

namespace launcher {

// A device-code sign-in is a conversation of two commands: "sign_in_start" asks Microsoft for a
// code and keeps it in AppState, "sign_in_wait" takes it and waits for the user's approval;
// "sign_in_cancel" may come in between or during the wait. Each uses the client identifier of the
// cached manifest, or the built-in one.

// The work of "sign_in_start": clears a cancellation left from an earlier sign-in, requests a code
// on the blocking pool and keeps it as the pending sign-in (replacing one still pending), then
// replies with the prompt.
void sign_in_start(AppState& state, shell::Runtime& runtime, Reply<SignInPrompt> reply);

// The work of "sign_in_wait": takes the pending sign-in (Auth "aucune connexion en cours" when
// there is none) and polls on the blocking pool until the sign-in has ended; account.json then
// holds the new account. A cancellation ends it with Auth "connexion annulée".
void sign_in_wait(AppState& state, shell::Runtime& runtime, Reply<AccountSummary> reply,
                  PollTimer timer = steady_poll_timer());

// The work of "sign_in_cancel": asks a running wait to stop and forgets a pending code. Never fails.
void sign_in_cancel(AppState& state);

void handle_sign_in_start(shell::Invocation invocation);
void handle_sign_in_wait(shell::Invocation invocation);
void handle_sign_in_cancel(shell::Invocation invocation);

}  // namespace launcher
