#pragma once

#include <string_view>

#include "app_error.hpp"
#include "launch_account.hpp"
#include "store/account_holder.hpp"

namespace launcher {

// Exchanges the refresh token of `signed_in` for new tokens, opens the Minecraft session with them
// and keeps the account with the rotated refresh token and the profile's current name in
// `accounts` (AccountHolder::keep_renewed: written to account.json, or held in memory when the
// write fails, whose failure is returned). Returns the Microsoft launch account for the game. A
// refused refresh is Auth (Microsoft's description, else "session expirée (<error>)"; "session
// Microsoft expirée" when a token is missing) and leaves the account as it was.
AppResult<launch_core::LaunchAccount> refresh_microsoft_tokens(std::string_view client_id,
                                                               const HeldAccount& signed_in,
                                                               AccountHolder& accounts);

}  // namespace launcher
