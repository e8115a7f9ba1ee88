#pragma once

#include <cstddef>
#include <memory>

#include "shell/app_handle.hpp"
#include "shell/context.hpp"

namespace shell::detail {
struct AppCore;
}

namespace testing {

// An application that has no display and runs no event loop, so that command handlers can be
// tested as the dispatcher starts them. Its state registry and task runtime work as in the running
// application; events and window operations wait for the end of the test, which runs them with
// no window to reach.
class HeadlessApp {
 public:
  explicit HeadlessApp(shell::Context context = {}, std::size_t command_threads = 2,
                       std::size_t blocking_threads = 2);
  HeadlessApp(const HeadlessApp&) = delete;
  HeadlessApp& operator=(const HeadlessApp&) = delete;
  // Waits until nothing holds the application any more: a task that has answered may still be
  // releasing its invocation, and the runtime must not end from inside one of its own threads.
  ~HeadlessApp();

  shell::AppHandle handle() const;

 private:
  std::shared_ptr<shell::detail::AppCore> core_;
};

}  // namespace testing
