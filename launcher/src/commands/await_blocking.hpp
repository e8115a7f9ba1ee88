#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "app_error.hpp"
#include "shell/runtime.hpp"

namespace launcher {

// Runs a command's blocking work (a function returning an AppResult) on the runtime's blocking
// pool and hands its result to `then` as a command task; no thread waits in between. Work that
// throws gives Other with the runtime's text.
template <class F, class Then>
void await_blocking(shell::Runtime& runtime, F work, Then then) {
  using Result = std::invoke_result_t<F&>;
  runtime.run_blocking(std::move(work),
                       [then = std::move(then)](std::expected<Result, std::string> ended) mutable {
                         if (ended) {
                           then(std::move(*ended));
                         } else {
                           then(Result(app_fail(app_error::Other{std::move(ended.error())})));
                         }
                       });
}

}  // namespace launcher
