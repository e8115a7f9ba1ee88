#include "auth/token_refresh.hpp"

#include <fmt/format.h>

#include <optional>

#include "auth/microsoft_endpoints.hpp"
#include "auth/session_chain.hpp"
#include "auth/token_endpoint.hpp"

namespace launcher {

AppResult<launch_core::LaunchAccount> refresh_microsoft_tokens(std::string_view client_id,
                                                               const HeldAccount& signed_in,
                                                               AccountHolder& accounts) {
  // The identity platform invalidates the old refresh token when it hands out the new one, and a new
  // one that cannot be stored lives only as long as this launcher. Writing the account back as it
  // is, through the same writer and to the same file, is the simplest proof that the renewed one
  // can be stored too (a read-only folder, a full disk, a file not ours to replace all fail here);
  // a disk that fills in the moment between is covered by the holder's memory.
  if (auto writable = accounts.prove_writable(signed_in); !writable)
    return app_fail(std::move(writable.error()));

  std::optional<AccountHolder::TokenRequest> out(std::in_place, accounts);
  const bool current_endpoints = select_endpoints(client_id);
  auto reply = request_tokens(current_endpoints, {{"client_id", std::string(client_id)},
                                                  {"grant_type", "refresh_token"},
                                                  {"refresh_token", signed_in.account.refreshToken},
                                                  {"scope", microsoft_endpoints(current_endpoints).scope}});
  if (!reply) return app_fail(std::move(reply.error()));
  if (reply->error) {
    return app_fail(app_error::Auth{
        reply->error_description.value_or(fmt::format("session expirée ({})", *reply->error))});
  }
  if (!reply->access_token || !reply->refresh_token) {
    return app_fail(app_error::Auth{"session Microsoft expirée"});
  }

  // The identity platform may have invalidated the old token already: the new one is kept before
  // any later step can fail, or a passing outage of the chain would sign the player out for good.
  StoredAccount renewed = signed_in.account;
  renewed.refreshToken = *reply->refresh_token;
  if (auto kept = accounts.keep_renewed(signed_in, renewed); !kept) return app_fail(std::move(kept.error()));
  out.reset();

  auto session = open_minecraft_session(*reply->access_token, *reply->refresh_token, current_endpoints);
  if (!session) return app_fail(std::move(session.error()));
  if (session->stored != renewed) {
    if (auto kept = accounts.keep_renewed(signed_in, session->stored); !kept)
      return app_fail(std::move(kept.error()));
  }
  return std::move(session->account);
}

}  // namespace launcher
