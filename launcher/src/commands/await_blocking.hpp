#pragma once

#include <type_traits>
#include <utility>

#include "app_error.hpp"
#include "shell/runtime.hpp"

namespace launcher {

// Runs a command's blocking work (a function returning an AppResult) on the runtime's blocking
// pool and waits for it. Work that ends without a result fails the command with Other and the
// runtime's text.
template <class F>
auto await_blocking(shell::Runtime& runtime, F work) -> std::invoke_result_t<F&> {
  auto result = runtime.run_blocking(std::move(work));
  if (!result) return app_fail(app_error::Other{std::move(result.error())});
  return std::move(*result);
}

}  // namespace launcher
