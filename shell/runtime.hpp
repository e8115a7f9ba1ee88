#pragma once

#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <future>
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

  // Runs work on the blocking pool and waits for its result. Work that throws, or ends without a
  // result, gives a failure carrying a text instead.
  template <class F>
  auto run_blocking(F work) -> std::expected<std::invoke_result_t<F&>, std::string>;

 private:
  void post_blocking(std::move_only_function<void()> task);
  static std::string failure_text(std::exception_ptr error);

  struct Pools;
  std::unique_ptr<Pools> pools_;
};

template <class F>
auto Runtime::run_blocking(F work) -> std::expected<std::invoke_result_t<F&>, std::string> {
  using Result = std::invoke_result_t<F&>;
  std::promise<Result> promise;
  auto future = promise.get_future();
  post_blocking([work = std::move(work), promise = std::move(promise)]() mutable {
    try {
      if constexpr (std::is_void_v<Result>) {
        work();
        promise.set_value();
      } else {
        promise.set_value(work());
      }
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
  });
  try {
    if constexpr (std::is_void_v<Result>) {
      future.get();
      return {};
    } else {
      return future.get();
    }
  } catch (...) {
    return std::unexpected(failure_text(std::current_exception()));
  }
}

}  // namespace shell
