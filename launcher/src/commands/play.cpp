#include "commands/play.hpp"

#include <utility>

#include "app_state.hpp"
#include "commands/await_blocking.hpp"
#include "launch/main_window.hpp"
#include "launch/pipeline.hpp"
#include "progress.hpp"

namespace launcher {

void play(std::atomic<bool>& launching, shell::Runtime& runtime, PlayRun run, Reply<void> reply) {
  if (launching.exchange(true, std::memory_order_acq_rel))
    return reply(app_fail(app_error::Other{"un lancement est déjà en cours"}));
  // The flag is AppState's, which lives for the whole run.
  await_blocking(runtime, std::move(run),
                 [&launching, reply = std::move(reply)](AppResult<void> ended) mutable {
                   // Even a run that threw is over: keeping the flag would refuse every later play until the
                   // launcher is restarted.
                   launching.store(false, std::memory_order_release);
                   reply(std::move(ended));
                 });
}

void handle_play(shell::Invocation invocation) {
  const auto app = invocation.app();
  auto& state = app.state<AppState>();
  play(
      state.launching, app.runtime(),
      [app, &state] {
        AppMainWindow window(app);
        return run_play({.data_dir = state.data_dir,
                         .state = state,
                         .emitter = app_event_emitter(app),
                         .window = window});
      },
      reply_to<void>(std::move(invocation)));
}

}  // namespace launcher
