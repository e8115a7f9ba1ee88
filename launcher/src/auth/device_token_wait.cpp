/*
 * Finishes a device-code sign-in by polling the token endpoint until Microsoft approves, refuses,
 * or the wait runs out. The tokens are then turned into a Minecraft session and the account is
 * saved. poll_until_approved owns the loop and deadline, and read_poll_reply classifies each reply
 * and may lengthen the interval. wait_for_device_token chains polling, session opening and saving,
 * returning the first failure. The timer is passed in so time and pauses can be driven from
 * outside.
 */
#include "auth/device_token_wait.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "auth/microsoft_endpoints.hpp"
#include "auth/session_chain.hpp"
#include "auth/token_endpoint.hpp"

namespace launcher {
namespace {

using Clock = std::chrono::steady_clock;

struct DeviceTokens {
  std::string access_token;
  std::string refresh_token;
};

// A lifetime too long for the clock never ends.
Clock::time_point deadline_after(Clock::time_point start, std::uint64_t seconds) {
  // The room left before the clock's maximum is measured first, so start + seconds cannot
  // overflow. A lifetime at or past that room gives time_point::max(), which the deadline check
  // never passes.
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - start);
  if (seconds >= static_cast<std::uint64_t>(room.count())) return Clock::time_point::max();
  return start + std::chrono::seconds(seconds);
}

FormFields poll_form(std::string_view client_id, const std::string& device_code) {
  return {{"client_id", std::string(client_id)},
          {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"},
          {"device_code", device_code}};
}

AppError cancelled_failure() {
  return app_error::Auth{"connexion annulée"};
}

// The tokens of an approved sign-in, none when polling goes on (a slow-down lengthening
// `interval` for good), or the failure that ends the wait.
AppResult<std::optional<DeviceTokens>> read_poll_reply(TokenResponse reply, std::uint64_t& interval) {
  if (!reply.error) {
    if (!reply.access_token || !reply.refresh_token) {
      return app_fail(app_error::Auth{"réponse Microsoft incomplète (jetons manquants)"});
    }
    return DeviceTokens{std::move(*reply.access_token), std::move(*reply.refresh_token)};
  }
  const std::string& error = *reply.error;
  if (error == "authorization_pending") return std::nullopt;
  if (error == "slow_down") {
    // Each slow_down adds 5 seconds for the rest of the wait, saturating at the uint64 maximum;
    // for example, 5 becomes 10, then 15 after a second one.
    interval = std::min(interval, std::numeric_limits<std::uint64_t>::max() - 5) + 5;
    return std::nullopt;
  }
  if (error == "expired_token") {
    return app_fail(app_error::Auth{"le code de connexion a expiré, relance la connexion"});
  }
  if (error == "bad_verification_code") return app_fail(app_error::Auth{"code de vérification invalide"});
  if (error == "authorization_declined") {
    return app_fail(app_error::Auth{"connexion refusée par l'utilisateur"});
  }
  // Any other error code shows Microsoft's description when the reply has one, else the bare code.
  return app_fail(app_error::Auth{reply.error_description.value_or(error)});
}

AppResult<DeviceTokens> poll_until_approved(const PendingSignIn& pending, std::string_view client_id,
                                            bool current_endpoints, const std::atomic<bool>& cancelled,
                                            const PollTimer& timer) {
  // The wait lasts at least 60 seconds even when expires_in is shorter or zero; for example,
  // expires_in 30 still allows 60 seconds.
  const auto deadline = deadline_after(timer.now(), std::max<std::uint64_t>(pending.expires_in, 60));
  std::uint64_t interval = pending.interval;
  for (;;) {
    if (cancelled.load(std::memory_order_acquire)) return app_fail(cancelled_failure());
    // The deadline is checked before the pause. A request after a pause that crossed the deadline
    // still goes out, and the next round then ends the wait.
    if (timer.now() > deadline) return app_fail(app_error::Auth{"délai de connexion dépassé"});
    timer.sleep(interval, cancelled);
    // A cancellation during the pause stops the sign-in before another request goes out.
    if (cancelled.load(std::memory_order_acquire)) return app_fail(cancelled_failure());

    auto reply = request_tokens(current_endpoints, poll_form(client_id, pending.device_code));
    // A failed token request ends the wait at once; there is no retry.
    if (!reply) return app_fail(std::move(reply.error()));
    auto tokens = read_poll_reply(std::move(*reply), interval);
    if (!tokens) return app_fail(std::move(tokens.error()));
    // A successful read with no tokens means keep polling; with tokens, the loop ends.
    if (*tokens) return std::move(**tokens);
  }
}

}  // namespace

AppResult<AccountSummary> wait_for_device_token(const PendingSignIn& pending, std::string_view client_id,
                                                AccountHolder& accounts, const std::atomic<bool>& cancelled,
                                                const PollTimer& timer) {
  // Using the same identifier as request_device_code selects the same endpoint family, so the poll
  // reaches the family that issued the device code.
  const bool current_endpoints = select_endpoints(client_id);
  auto tokens = poll_until_approved(pending, client_id, current_endpoints, cancelled, timer);
  if (!tokens) return app_fail(std::move(tokens.error()));

  auto session = open_minecraft_session(tokens->access_token, tokens->refresh_token, current_endpoints);
  if (!session) return app_fail(std::move(session.error()));
  // The account is saved before its summary is returned, so a failed save reports an error even
  // though Microsoft approved.
  if (auto saved = accounts.sign_in(session->stored); !saved) return app_fail(std::move(saved.error()));
  // The launch account is dropped: every Play refreshes the tokens and gets its own.
  return account_summary(session->stored);
}

}  // namespace launcher
