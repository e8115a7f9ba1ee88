#pragma once

#include <cstddef>

#include "shell/app_handle.hpp"
#include "shell/context.hpp"

namespace testing {

// A handle on an application that has no display and runs no event loop, so that command
// handlers can be tested as the dispatcher starts them. Its state registry and task runtime work
// as in the running application; events and window operations are queued for a main loop that
// never runs, so they reach nobody.
shell::AppHandle headless_app(shell::Context context = {}, std::size_t command_threads = 2,
                              std::size_t blocking_threads = 2);

}  // namespace testing
