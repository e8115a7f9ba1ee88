#pragma once

#include <string_view>

#include "app_error.hpp"
#include "launch_account.hpp"
#include "store/account_holder.hpp"

namespace launcher {

// Fails with the write's Io error, before any request, when account.json cannot be replaced now
// (AccountHolder::prove_writable): a token is spent only where its successor can be stored.
// Otherwise exchanges the refresh token of `signed_in` for new tokens, keeps the rotated refresh token in
// `accounts` at once, then opens the Minecraft session with them and keeps the profile's current
// id and name too (AccountHolder::keep_renewed: written to account.json, or held in memory when the
// write fails, whose failure is returned and ends the refresh). A session that fails thus leaves
// the rotated token kept. Returns the Microsoft launch account for the game. A refused refresh is
// Auth (Microsoft's description, else "session expirée (<error>)"; "session Microsoft expirée"
// when a token is missing) and leaves the account as it was.
AppResult<launch_core::LaunchAccount> refresh_microsoft_tokens(std::string_view client_id,
                                                               const HeldAccount& signed_in,
                                                               AccountHolder& accounts);

}  // namespace launcher
