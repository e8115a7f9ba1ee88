#pragma once

// auth/: the device-code sign-in, the Xbox Live, XSTS and Minecraft chain, and token refresh.

#include <string_view>

#include "app_error.hpp"
#include "launch_account.hpp"
#include "store/account_store.hpp"

namespace launcher {

// A signed-in player: what account.json keeps and what the game is started with. Both carry the
// profile's id and name exactly as the Minecraft services sent them.
struct MinecraftSession {
  StoredAccount stored;
  launch_core::LaunchAccount account;
  bool operator==(const MinecraftSession&) const = default;
};

// Turns a Microsoft access token into a Minecraft session: Xbox Live user authentication, XSTS,
// Minecraft login, then the profile, which must show that the account owns the game. Four
// sequential requests, each with a client of its own; nothing is kept or written. `refresh_token`
// only goes into the stored account. Every failure after the first request is Auth with the
// step's French text.
AppResult<MinecraftSession> open_minecraft_session(std::string_view access_token,
                                                   std::string_view refresh_token, bool current_endpoints);

}  // namespace launcher
