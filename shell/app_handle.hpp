#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "shell/runtime.hpp"
#include "shell/shell_config.hpp"

namespace shell {

namespace detail {
struct AppCore;
}

// A window of the application by label. Every operation is posted to the main thread and returns
// at once; an operation on a window that is gone does nothing.
class Window {
 public:
  const std::string& label() const { return label_; }
  void hide() const;
  void show() const;
  void unminimize() const;
  void focus() const;

 private:
  friend class AppHandle;
  Window(std::shared_ptr<detail::AppCore> core, std::string label)
      : core_(std::move(core)), label_(std::move(label)) {}
  std::shared_ptr<detail::AppCore> core_;
  std::string label_;
};

// The per-user data directory joined with the configuration's bundle identifier; known before the
// application is built.
std::expected<std::filesystem::path, std::string> app_data_dir(const ShellConfig& config);

// A cheap, copyable handle on the running application, usable from any thread.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

  const ShellConfig& config() const;

  // The per-user data directory joined with the bundle identifier.
  std::expected<std::filesystem::path, std::string> app_data_dir() const;

  // Delivers an event with a JSON payload to every listener of every page; posted to the main
  // thread, returns at once. A payload that is not JSON is dropped with a line on standard error.
  void emit(std::string event, std::string payload_json) const;

  std::optional<Window> window(std::string_view label) const;

  // Registers managed state, constructed in place. When a value of the type is registered already,
  // the new one is discarded and false is returned.
  template <class T, class... Args>
  bool manage(Args&&... args) const {
    return insert_state(typeid(T), std::make_shared<T>(std::forward<Args>(args)...));
  }

  // The managed value of a type; the program stops when none was registered (a setup bug).
  template <class T>
  T& state() const {
    return *static_cast<T*>(find_state(typeid(T)));
  }

  Runtime& runtime() const;

 private:
  bool insert_state(std::type_index type, std::shared_ptr<void> value) const;
  void* find_state(std::type_index type) const;

  std::shared_ptr<detail::AppCore> core_;
};

}  // namespace shell
