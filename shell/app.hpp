#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/app_handle.hpp"
#include "shell/context.hpp"
#include "shell/invocation.hpp"

namespace shell {

// Called once on the main thread after the windows exist and before any invocation is delivered.
// An error ends the program, its text written to standard error.
using SetupHook = std::function<std::expected<void, std::string>(const AppHandle&)>;

// Called once on the main thread when the last window has closed, just before the process ends;
// tasks still running are not waited for. Not called when the setup hook failed. The process ends
// when the hook returns or once `bound` has passed, whichever comes first: whatever holds the hook
// up (a read that never answers, a lock never let go), a closed window leaves no process behind.
// A bound of zero is none: the hook runs to its end. When the bound cuts the hook, `cut_notice`
// (when not empty) is written on standard error as one line: what the cut may have left undone is
// the application's to say.
struct Teardown {
  std::function<void(const AppHandle&)> hook;
  std::chrono::seconds bound{0};
  std::string cut_notice{};
};

// Called on the main thread for every application command a page sends. Returning true means the
// dispatcher took the invocation (it answers later); false makes the shell answer "not found".
using Dispatcher = std::function<bool(Invocation&)>;

class App {
 public:
  AppHandle handle() const { return AppHandle(core_); }

  // Runs the event loop: creates the windows, calls the setup hook, loads the pages. Returns
  // never: when the last window closes the teardown hook runs, within its bound, and the process
  // ends without waiting for running tasks.
  [[noreturn]] void run();

 private:
  friend class Builder;
  explicit App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::AppCore> core_;
};

class Builder {
 public:
  Builder& setup(SetupHook hook);
  Builder& teardown(Teardown teardown);
  Builder& invoke_handler(Dispatcher dispatcher);
  // Lets a WebDriver server (WebKitWebDriver) drive the first window; ending the session closes it.
  // Off unless the program's user asked for it: an automated view obeys whoever holds the inspector
  // socket the driver names in WEBKIT_INSPECTOR_SERVER.
  Builder& allow_automation(bool allowed);
  // Connects to the display and prepares the application scheme; fails when there is no display
  // or the configuration asks for something this shell does not offer.
  std::expected<App, std::string> build(Context context);

 private:
  SetupHook setup_;
  Teardown teardown_;
  Dispatcher dispatcher_;
  bool automation_ = false;
};

}  // namespace shell
