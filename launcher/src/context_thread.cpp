/*
 * Runs a job on a POSIX thread created with an explicit stack size and blocks until the job
 * finishes.
 */
#include "context_thread.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <cstring>

namespace launcher {

std::expected<void, std::string> run_with_stack(std::size_t stack_bytes,
                                                std::move_only_function<void()> work) {
  pthread_attr_t attributes;
  if (const int err = pthread_attr_init(&attributes); err != 0)
    return std::unexpected(std::string(std::strerror(err)));
  // If setting the size fails, pthread_create is skipped but attr_destroy is still reached, so the
  // attributes are released on every path after init.
  int err = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread{};
  if (err == 0)
    err = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
          (*static_cast<std::move_only_function<void()>*>(data))();
          return nullptr;
        },
        &work);
  pthread_attr_destroy(&attributes);
  if (err != 0) return std::unexpected(fmt::format("cannot start a thread: {}", std::strerror(err)));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace launcher
