#include "commands/sign_in.hpp"

#include <optional>
#include <utility>

#include "auth/client_id.hpp"
#include "auth/device_token_wait.hpp"
#include "commands/await_blocking.hpp"
#include "commands/command_answer.hpp"

namespace launcher {

AppResult<SignInPrompt> sign_in_start(AppState& state, shell::Runtime& runtime) {
  auto client = choose_client_id(manifest_snapshot(state));
  state.sign_in_cancelled.store(false, std::memory_order_release);
  auto started =
      await_blocking(runtime, [client = std::move(client)] { return request_device_code(client); });
  if (!started) return app_fail(std::move(started.error()));
  state.pending_sign_in.with(
      [&](std::optional<PendingSignIn>& pending) { pending = std::move(started->pending); });
  return std::move(started->prompt);
}

AppResult<AccountSummary> sign_in_wait(AppState& state, shell::Runtime& runtime, const PollTimer& timer) {
  auto client = choose_client_id(manifest_snapshot(state));
  auto pending = state.pending_sign_in.with(
      [](std::optional<PendingSignIn>& value) { return std::exchange(value, std::nullopt); });
  if (!pending) return app_fail(app_error::Auth{"aucune connexion en cours"});
  // The cancellation flag and the timer outlive the wait: AppState lives for the whole run and
  // this function awaits the worker.
  return await_blocking(runtime, [&cancelled = state.sign_in_cancelled, &timer, data_dir = state.data_dir,
                                  client = std::move(client), pending = std::move(*pending)] {
    return wait_for_device_token(pending, client, data_dir, cancelled, timer);
  });
}

void sign_in_cancel(AppState& state) {
  state.sign_in_cancelled.store(true, std::memory_order_release);
  state.pending_sign_in.with([](std::optional<PendingSignIn>& pending) { pending.reset(); });
}

void handle_sign_in_start(shell::Invocation invocation) {
  const auto& app = invocation.app();
  answer(invocation, sign_in_start(app.state<AppState>(), app.runtime()));
}

void handle_sign_in_wait(shell::Invocation invocation) {
  const auto& app = invocation.app();
  answer(invocation, sign_in_wait(app.state<AppState>(), app.runtime()));
}

void handle_sign_in_cancel(shell::Invocation invocation) {
  sign_in_cancel(invocation.app().state<AppState>());
  answer(invocation, AppResult<void>());
}

}  // namespace launcher
