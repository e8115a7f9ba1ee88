#pragma once

#include <filesystem>
#include <string_view>

#include "app_error.hpp"
#include "launch_account.hpp"
#include "store/account_store.hpp"

namespace launcher {

// Exchanges the stored refresh token for new tokens, opens the Minecraft session with them and
// rewrites account.json in `data_dir` with the rotated refresh token and the profile's current
// name. Returns the Microsoft launch account for the game. A refused refresh is Auth (Microsoft's
// description, else "session expirée (<error>)"; "session Microsoft expirée" when a token is
// missing) and leaves the file as it was.
AppResult<launch_core::LaunchAccount> refresh_microsoft_tokens(std::string_view client_id,
                                                               const StoredAccount& account,
                                                               const std::filesystem::path& data_dir);

}  // namespace launcher
