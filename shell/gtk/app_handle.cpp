/*
 * Implements the application handle and window handles on top of the shared core. Window
 * operations and event delivery copy their arguments and the core pointer into work posted to the
 * main thread, so the core outlives the call. The lookup by label happens only when that work
 * runs. Managed state is a map from type to a shared value, guarded by the core's mutex so any
 * thread may register or read it.
 */
#include "shell/app_handle.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "shell/gtk/app_core.hpp"
#include "shell/gtk/main_thread.hpp"

namespace shell {
namespace {

enum class WindowOp { Hide, Show, Unminimize, Focus };

void post_window_op(const std::shared_ptr<detail::AppCore>& core, const std::string& label, WindowOp op) {
  detail::post_to_main([core, label, op] {
    auto* window = core->find_window(label);
    // The entry may exist after its GTK window was destroyed, which leaves the window pointer
    // null.
    if (!window || !window->window) return;
    switch (op) {
      case WindowOp::Hide:
        gtk_widget_hide(GTK_WIDGET(window->window));
        break;
      case WindowOp::Show:
        gtk_widget_show(GTK_WIDGET(window->window));
        break;
      case WindowOp::Unminimize:
        gtk_window_deiconify(window->window);
        break;
      case WindowOp::Focus:
        gtk_window_present_with_time(window->window, GDK_CURRENT_TIME);
        break;
    }
  });
}

}  // namespace

void Window::hide() const {
  post_window_op(core_, label_, WindowOp::Hide);
}
void Window::show() const {
  post_window_op(core_, label_, WindowOp::Show);
}
void Window::unminimize() const {
  post_window_op(core_, label_, WindowOp::Unminimize);
}
void Window::focus() const {
  post_window_op(core_, label_, WindowOp::Focus);
}

const ShellConfig& AppHandle::config() const {
  return core_->context.config;
}

std::expected<std::filesystem::path, std::string> app_data_dir(const ShellConfig& config) {
  const char* base = g_get_user_data_dir();
  // GLib derives this from the XDG data setting or the home directory; an empty result is refused
  // rather than joined.
  if (base == nullptr || *base == '\0') return std::unexpected(std::string("no per-user data directory"));
  if (config.bundle_identifier.empty())
    return std::unexpected(std::string("no bundle identifier configured"));
  // For example, a base of "/home/u/.local/share" and an identifier of "x.y" give
  // "/home/u/.local/share/x.y".
  return std::filesystem::path(base) / config.bundle_identifier;
}

std::expected<std::filesystem::path, std::string> AppHandle::app_data_dir() const {
  return shell::app_data_dir(core_->context.config);
}

void AppHandle::emit(std::string event, std::string payload_json) const {
  // The payload is checked on the calling thread, so an invalid one never reaches the main loop.
  if (!nlohmann::json::accept(payload_json)) {
    fmt::print(stderr, "shell: event {} dropped: its payload is not JSON\n", event);
    return;
  }
  detail::post_to_main([core = core_, event = std::move(event), payload = std::move(payload_json)] {
    detail::deliver_event(*core, event, payload);
  });
}

std::optional<Window> AppHandle::window(std::string_view label) const {
  // Only the configured labels are searched, not the live windows, so a window that has since
  // closed still yields a handle whose operations then do nothing.
  for (const auto& settings : core_->context.config.window_settings)
    if (settings.label == label) return Window(core_, settings.label);
  return std::nullopt;
}

Runtime& AppHandle::runtime() const {
  return core_->runtime;
}

bool AppHandle::insert_state(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->state_mutex);
  // try_emplace leaves the map untouched when the type is present; the new value is then released
  // when this returns.
  return core_->states.try_emplace(type, std::move(value)).second;
}

void* AppHandle::find_state(std::type_index type) const {
  std::lock_guard lock(core_->state_mutex);
  const auto it = core_->states.find(type);
  if (it == core_->states.end()) {
    // The printed name is the implementation's type name, which may be mangled.
    fmt::print(stderr, "shell: no managed state of type {} was registered\n", type.name());
    std::abort();
  }
  return it->second.get();
}

}  // namespace shell
