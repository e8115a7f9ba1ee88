#include "testing/headless_app.hpp"

#include <glib.h>

#include <chrono>
#include <thread>
#include <utility>

#include "shell/gtk/app_core.hpp"

namespace testing {

HeadlessApp::HeadlessApp(shell::Context context, std::size_t command_threads, std::size_t blocking_threads)
    : core_(std::make_shared<shell::detail::AppCore>(std::move(context), nullptr, shell::Teardown{}, nullptr,
                                                     command_threads, blocking_threads, false)) {}

HeadlessApp::~HeadlessApp() {
  // Posted events and window operations hold the application until the main loop has run them;
  // with no window they do nothing when run here.
  while (true) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (core_.use_count() == 1) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

shell::AppHandle HeadlessApp::handle() const {
  return shell::AppHandle(core_);
}

}  // namespace testing
