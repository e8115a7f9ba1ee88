#include "shell/app.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "shell/gtk/app_core.hpp"
#include "shell/gtk/main_thread.hpp"

namespace shell {
namespace detail {

WebWindow* AppCore::find_window(std::string_view label) {
  const auto it = std::ranges::find(windows, label, [](const auto& w) { return std::string_view(w->label); });
  return it == windows.end() ? nullptr : it->get();
}

namespace {

[[noreturn]] void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

// An alarm rather than a thread that watches: the signal interrupts whatever the process waits
// for, and write and _exit are safe in its handler. Only this process has the alarm; a child it
// starts later (the game of a Play still running) does not inherit it.
void end_at_the_latest_after(const Teardown& teardown) {
  if (teardown.bound <= std::chrono::seconds::zero()) return;
  // The handler may neither format nor allocate: its line is made before the alarm is armed.
  static std::string cut_line;
  cut_line = teardown.cut_notice.empty() ? std::string() : teardown.cut_notice + "\n";
  struct sigaction ending {};
  ending.sa_handler = [](int) {
    if (::write(STDERR_FILENO, cut_line.data(), cut_line.size()) < 0) {
      // Nothing is left to tell it to: the process ends all the same.
    }
    ::_exit(0);
  };
  sigemptyset(&ending.sa_mask);
  ::sigaction(SIGALRM, &ending, nullptr);
  ::alarm(static_cast<unsigned>(teardown.bound.count()));
}

std::expected<void, std::string> check_supported(const ShellConfig& config) {
  if (config.window_settings.empty()) return std::unexpected(std::string("no window configured"));
  for (const auto& window : config.window_settings) {
    if (window.drag_drop_enabled)
      return std::unexpected(fmt::format("window {}: file-drop interception is not offered", window.label));
    if (window.zoom_hotkeys_enabled)
      return std::unexpected(fmt::format("window {}: keyboard zoom is not offered", window.label));
    const auto same_label = [&](const WindowSettings& other) { return other.label == window.label; };
    if (std::ranges::count_if(config.window_settings, same_label) > 1)
      return std::unexpected(fmt::format("window label {} used twice", window.label));
  }
  return {};
}

// At the start of the event loop: windows first, then the setup hook, then the pages, so that no
// invocation can arrive before the hook has returned.
void start(AppCore& core) {
  for (const auto& settings : core.context.config.window_settings) create_window(core, settings);
  if (core.setup) {
    if (auto done = core.setup(AppHandle(core.shared_from_this())); !done) {
      fmt::print(stderr, "{}\n", done.error());
      end_process(1);
    }
  }
  for (const auto& settings : core.context.config.window_settings) {
    const auto uri = fmt::format("{}/{}", kAppOrigin, settings.url);
    webkit_web_view_load_uri(core.find_window(settings.label)->view, uri.c_str());
  }
}

}  // namespace
}  // namespace detail

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::teardown(Teardown teardown) {
  teardown_ = std::move(teardown);
  return *this;
}

Builder& Builder::invoke_handler(Dispatcher dispatcher) {
  dispatcher_ = std::move(dispatcher);
  return *this;
}

Builder& Builder::allow_automation(bool allowed) {
  automation_ = allowed;
  return *this;
}

std::expected<App, std::string> Builder::build(Context context) {
  if (auto supported = detail::check_supported(context.config); !supported)
    return std::unexpected(supported.error());
  // Before any WebKit object exists: WebKit reads them once, when it starts.
  if (!automation_) detail::close_remote_inspector();
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));
  // WebKit keeps its own storage below the user data directory under the program name; the package
  // name keeps it out of the application's data directory, which is named by the identifier.
  g_set_prgname(context.config.package_info.package_name.c_str());
  g_set_application_name(context.config.package_info.name.c_str());
  const std::size_t threads = std::max(4u, std::thread::hardware_concurrency());
  const char* trace = std::getenv("THORNVALE_SHELL_TRACE");
  auto core = std::make_shared<detail::AppCore>(
      std::move(context), std::move(setup_), std::move(teardown_), std::move(dispatcher_), threads,
      2 * threads, trace != nullptr && *trace != '\0' && *trace != '0', automation_);
  detail::register_app_scheme(*core);
  if (automation_) detail::allow_automation(*core);
  return App(std::move(core));
}

void App::run() {
  detail::post_to_main([core = core_] { detail::start(*core); });
  gtk_main();
  if (core_->teardown.hook) {
    detail::end_at_the_latest_after(core_->teardown);
    detail::guarded("teardown", [&] { core_->teardown.hook(handle()); });
  }
  detail::end_process(0);
}

}  // namespace shell
