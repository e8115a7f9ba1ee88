/*
 * Chains the four requests that follow a Microsoft sign-in: Xbox Live user authentication, XSTS,
 * Minecraft login and the profile. Each step's result feeds the next, and the first failure is
 * returned at once. The Xbox step's own error passes through unchanged; each later step wraps its
 * failure with a French text that names the step.
 */
#include "auth/session_chain.hpp"

#include <fmt/format.h>

#include "auth/microsoft_account.hpp"
#include "auth/xbox_live.hpp"

namespace launcher {
namespace {

// Builds the Auth kind of AppError from a step's French text; it is the only kind this file
// creates itself.
AppError auth_failure(std::string message) {
  return app_error::Auth{std::move(message)};
}

}  // namespace

AppResult<MinecraftSession> open_minecraft_session(std::string_view access_token,
                                                   std::string_view refresh_token, bool current_endpoints) {
  auto xbox = authenticate_xbox_user(access_token, current_endpoints);
  // The Xbox step's error is returned as it came, whatever its kind.
  if (!xbox) return app_fail(std::move(xbox.error()));
  // A reply with no xui claim has no user hash to log in with, so the chain stops here rather than
  // reading the front of an empty vector.
  if (xbox->DisplayClaims.xui.empty()) return app_fail(auth_failure("réponse Xbox Live incomplète"));
  // Later claims are ignored; the login needs the hash of the user token, not the XSTS reply's.
  const std::string& user_hash = xbox->DisplayClaims.xui.front().uhs;

  // XSTS is asked with the user token, and its error text is appended in parentheses to the
  // message.
  auto xsts = launch_core::authorize_xsts(xbox->Token);
  if (!xsts) {
    return app_fail(auth_failure(
        fmt::format("aucun profil Xbox Live utilisable pour ce compte ({})", xsts.error().message)));
  }

  auto login = launch_core::login_with_xbox(user_hash, xsts->Token);
  if (!login) {
    return app_fail(auth_failure(
        fmt::format("les services Minecraft ont refusé la connexion ({})", login.error().message)));
  }
  // A login that arrives but carries an empty token is still treated as a refusal.
  if (login->access_token.empty()) {
    return app_fail(auth_failure("les services Minecraft ont rejeté l'application"));
  }

  auto profile = launch_core::fetch_minecraft_profile(login->access_token);
  if (!profile) {
    return app_fail(auth_failure(fmt::format("profil Minecraft illisible ({})", profile.error().message)));
  }
  // A profile that reports an error or has no id means the account does not own the game.
  if (profile->error || profile->id.empty()) {
    return app_fail(auth_failure("ce compte ne possède pas Minecraft Java Edition"));
  }

  // The stored account keeps the caller's refresh token, and the launch account takes the
  // Minecraft access token, which is moved because the login reply is not used again.
  return MinecraftSession{
      .stored = {.uuid = profile->id, .username = profile->name, .refreshToken = std::string(refresh_token)},
      .account =
          launch_core::LaunchAccount::Microsoft{
              .name = profile->name, .uuid = profile->id, .access_token = std::move(login->access_token)},
  };
}

}  // namespace launcher
