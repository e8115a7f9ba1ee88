/*
 * Backs Runtime with two asio thread pools held behind Pools, so the header needs no asio. spawn
 * runs tasks on the command pool and catches what they throw; post_blocking feeds the blocking
 * pool, where run_blocking's template catches its own errors before handing the outcome back
 * through spawn.
 */
#include "shell/runtime.hpp"

#include <fmt/format.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstdio>

namespace shell {

struct Runtime::Pools {
  asio::thread_pool commands;
  asio::thread_pool blocking;
  Pools(std::size_t command_threads, std::size_t blocking_threads)
      : commands(command_threads), blocking(blocking_threads) {}
};

Runtime::Runtime(std::size_t command_threads, std::size_t blocking_threads)
    : pools_(std::make_unique<Pools>(command_threads, blocking_threads)) {}

Runtime::~Runtime() = default;

void Runtime::spawn(std::move_only_function<void()> task) {
  asio::post(pools_->commands, [task = std::move(task)]() mutable {
    try {
      task();
    } catch (...) {
      // failure_text prefixes its message with "blocking task failed", so a failed command task is
      // reported with that wording too.
      fmt::print(stderr, "shell: a command task failed: {}\n", failure_text(std::current_exception()));
    }
  });
}

void Runtime::post_blocking(std::move_only_function<void()> task) {
  asio::post(pools_->blocking, std::move(task));
}

std::string Runtime::failure_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return fmt::format("blocking task failed: {}", e.what());
  } catch (...) {
    return "blocking task failed with an unknown error";
  }
}

}  // namespace shell
