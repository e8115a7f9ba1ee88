/*
 * Carries the device-code sign-in across three commands that share two pieces of AppState: the
 * pending code and the cancellation flag. Start clears the flag, fetches a code on the blocking
 * pool and stores it. Wait takes the code out and polls with it on the pool. Cancel raises the
 * flag and drops any stored code.
 */
#include "commands/sign_in.hpp"

#include <optional>
#include <utility>

#include "auth/client_id.hpp"
#include "auth/device_token_wait.hpp"
#include "commands/await_blocking.hpp"
#include "commands/command_answer.hpp"

namespace launcher {

// AppState lives for the whole run, so the tasks below may keep a reference to it.

void sign_in_start(AppState& state, shell::Runtime& runtime, Reply<SignInPrompt> reply) {
  auto client = choose_client_id(manifest_snapshot(state));
  // The flag is cleared before the request is sent, so a cancel that arrives while the code is
  // being requested stays raised and is seen by the later wait.
  state.sign_in_cancelled.store(false, std::memory_order_release);
  await_blocking(
      runtime, [client = std::move(client)] { return request_device_code(client); },
      [&state, reply = std::move(reply)](AppResult<DeviceCodeStart> started) mutable {
        if (!started) return reply(app_fail(std::move(started.error())));
        state.pending_sign_in.with(
            [&](std::optional<PendingSignIn>& pending) { pending = std::move(started->pending); });
        reply(std::move(started->prompt));
      });
}

void sign_in_wait(AppState& state, shell::Runtime& runtime, Reply<AccountSummary> reply, PollTimer timer) {
  auto client = choose_client_id(manifest_snapshot(state));
  auto pending = state.pending_sign_in.with(
      [](std::optional<PendingSignIn>& value) { return std::exchange(value, std::nullopt); });
  if (!pending) return reply(app_fail(app_error::Auth{"aucune connexion en cours"}));
  await_blocking(
      runtime,
      // AppState lives for the whole run.
      [&cancelled = state.sign_in_cancelled, &accounts = state.account, timer = std::move(timer),
       client = std::move(client), pending = std::move(*pending)] {
        return wait_for_device_token(pending, client, accounts, cancelled, timer);
      },
      std::move(reply));
}

void sign_in_cancel(AppState& state) {
  state.sign_in_cancelled.store(true, std::memory_order_release);
  state.pending_sign_in.with([](std::optional<PendingSignIn>& pending) { pending.reset(); });
}

void handle_sign_in_start(shell::Invocation invocation) {
  const auto app = invocation.app();
  sign_in_start(app.state<AppState>(), app.runtime(), reply_to<SignInPrompt>(std::move(invocation)));
}

void handle_sign_in_wait(shell::Invocation invocation) {
  const auto app = invocation.app();
  sign_in_wait(app.state<AppState>(), app.runtime(), reply_to<AccountSummary>(std::move(invocation)));
}

void handle_sign_in_cancel(shell::Invocation invocation) {
  sign_in_cancel(invocation.app().state<AppState>());
  answer(invocation, AppResult<void>());
}

}  // namespace launcher
