#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace shell {

// The task runtime: one pool for command tasks, one for the blocking work they await.
// Destroying it waits for running work; the application never does (the process just ends).
class Runtime {
 public:
  Runtime(std::size_t command_threads, std::size_t blocking_threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs a task on the command pool; nobody waits for it. An exception escaping the task is
  // reported on standard error and goes no further.
  void spawn(std::move_only_function<void()> task);

  // Runs work on the blocking pool, then `then` as a command task with the work's result, or with a
  // failure text when the work threw. Nothing waits in between, so a command awaiting slow work
  // holds no command thread and quick commands keep being answered however many are pending.
  // Work dropped unrun (the runtime ending) drops `then` unrun too.
  template <class F, class Then>
  void run_blocking(F work, Then then);

 private:
  void post_blocking(std::move_only_function<void()> task);
  static std::string failure_text(std::exception_ptr error);

  struct Pools;
  std::unique_ptr<Pools> pools_;
};

template <class F, class Then>
void Runtime::run_blocking(F work, Then then) {
  using Result = std::invoke_result_t<F&>;
  using Outcome = std::expected<Result, std::string>;
  post_blocking([this, work = std::move(work), then = std::move(then)]() mutable {
    Outcome outcome = [&]() -> Outcome {
      try {
        if constexpr (std::is_void_v<Result>) {
          work();
          return {};
        } else {
          return work();
        }
      } catch (...) {
        return std::unexpected(failure_text(std::current_exception()));
      }
    }();
    spawn([then = std::move(then), outcome = std::move(outcome)]() mutable { then(std::move(outcome)); });
  });
}

}  // namespace shell
