#include "commands/play.hpp"

#include <utility>

#include "app_state.hpp"
#include "commands/command_answer.hpp"
#include "launch/main_window.hpp"
#include "launch/pipeline.hpp"
#include "progress.hpp"

namespace launcher {

AppResult<void> play(std::atomic<bool>& launching, shell::Runtime& runtime, PlayRun run) {
  if (launching.exchange(true, std::memory_order_acq_rel))
    return app_fail(app_error::Other{"un lancement est déjà en cours"});
  auto ended = runtime.run_blocking(std::move(run));
  // Even a run that ended without a result is over: keeping the flag would refuse every later
  // play until the launcher is restarted.
  launching.store(false, std::memory_order_release);
  if (!ended) return app_fail(app_error::Other{std::move(ended.error())});
  return std::move(*ended);
}

void handle_play(shell::Invocation invocation) {
  const auto& app = invocation.app();
  auto& state = app.state<AppState>();
  answer(invocation, play(state.launching, app.runtime(), [app, &state] {
           AppMainWindow window(app);
           return run_play({.data_dir = state.data_dir,
                            .state = state,
                            .emitter = app_event_emitter(app),
                            .window = window});
         }));
}

}  // namespace launcher
