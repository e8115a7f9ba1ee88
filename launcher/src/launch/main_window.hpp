#pragma once

#include <optional>
#include <utility>

#include "shell/app_handle.hpp"

namespace launcher {

// The launcher's window as the game supervision drives it. Operations never fail: one on a window
// that does not exist does nothing. Kept behind this interface so that the supervision can be
// followed without a display.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  virtual void hide() = 0;
  virtual void unminimize() = 0;
  virtual void show() = 0;
  virtual void focus() = 0;
};

// Unminimized, shown and focused, in that order.
void bring_to_front(MainWindow& window);

// The application's window labelled "main", when it exists.
std::optional<shell::Window> find_main_window(const shell::AppHandle& app);

// The main window of a running application, looked up anew for every operation (it may have been
// closed while the game ran). Operations are posted to the main thread without waiting.
class AppMainWindow final : public MainWindow {
 public:
  explicit AppMainWindow(shell::AppHandle app) : app_(std::move(app)) {}
  void hide() override;
  void unminimize() override;
  void show() override;
  void focus() override;

 private:
  shell::AppHandle app_;
};

}  // namespace launcher
