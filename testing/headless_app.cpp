#include "testing/headless_app.hpp"

#include <memory>
#include <utility>

#include "shell/gtk/app_core.hpp"

namespace testing {

shell::AppHandle headless_app(shell::Context context, std::size_t command_threads,
                              std::size_t blocking_threads) {
  return shell::AppHandle(std::make_shared<shell::detail::AppCore>(std::move(context), nullptr, nullptr,
                                                                   command_threads, blocking_threads, false));
}

}  // namespace testing
