#pragma once

#include <atomic>
#include <string_view>

#include "app_error.hpp"
#include "auth/pending_sign_in.hpp"
#include "auth/poll_timer.hpp"
#include "store/account_holder.hpp"

namespace launcher {

// The second half of a sign-in: polls the token endpoint every `interval` seconds (the first poll
// one interval after the start) until the user approves, then opens the Minecraft session, signs
// the account in to `accounts` (account.json) and returns the account's summary. Gives up with Auth
// "connexion annulée" once `cancelled` (AppState's sign_in_cancelled) is set, checked before each
// pause and again before each request, and with Auth "délai de connexion dépassé" once the code's
// lifetime (at least 60 seconds) has passed.
AppResult<AccountSummary> wait_for_device_token(const PendingSignIn& pending, std::string_view client_id,
                                                AccountHolder& accounts, const std::atomic<bool>& cancelled,
                                                const PollTimer& timer = steady_poll_timer());

}  // namespace launcher
