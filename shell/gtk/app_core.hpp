#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "shell/app.hpp"

namespace shell::detail {

// The private scheme and origin of the application's own pages.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

bool is_app_page(const char* uri);

struct AppCore;

// One window with its web view; touched on the main thread only.
struct WebWindow {
  AppCore* core = nullptr;
  std::string label;
  GtkWindow* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
  std::map<std::string, std::vector<std::int64_t>, std::less<>> listeners;  // event -> listener ids
};

struct AppCore : std::enable_shared_from_this<AppCore> {
  AppCore(Context context, SetupHook setup, Teardown teardown, Dispatcher dispatcher,
          std::size_t command_threads, std::size_t blocking_threads, bool trace, bool automation = false)
      : context(std::move(context)),
        setup(std::move(setup)),
        teardown(std::move(teardown)),
        dispatcher(std::move(dispatcher)),
        runtime(command_threads, blocking_threads),
        trace(trace),
        automation(automation) {}

  WebWindow* find_window(std::string_view label);

  const Context context;
  const SetupHook setup;
  const Teardown teardown;
  const Dispatcher dispatcher;
  Runtime runtime;
  const bool trace;
  const bool automation;  // the windows' views are made for a WebDriver session

  std::mutex state_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;

  std::vector<std::unique_ptr<WebWindow>> windows;
};

// Backend pieces, each in its own file.
void register_app_scheme(AppCore& core);
void attach_bridge(WebWindow& window, WebKitUserContentManager* content);
void deliver_event(AppCore& core, const std::string& event, const std::string& payload_json);
WebWindow& create_window(AppCore& core, const WindowSettings& settings);
void allow_automation(AppCore& core);
// WebKit serves a remote inspector, which drives the page and its bridge, on the address these
// variables name; only the automation opt-in may open the page to another program.
void close_remote_inspector();

}  // namespace shell::detail
