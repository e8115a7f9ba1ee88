#include "commands/play.hpp"

#include <utility>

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

}  // namespace launcher
