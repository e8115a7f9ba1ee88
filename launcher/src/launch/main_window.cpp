/*
 * Gives the supervision's window interface a real implementation that finds the window labelled
 * "main" at each call and skips the call when there is none.
 */
#include "launch/main_window.hpp"

namespace launcher {

void bring_to_front(MainWindow& window) {
  window.unminimize();
  window.show();
  window.focus();
}

std::optional<shell::Window> find_main_window(const shell::AppHandle& app) {
  return app.window("main");
}

void AppMainWindow::hide() {
  // A window closed meanwhile yields none, so hiding does nothing.
  if (const auto window = find_main_window(app_)) window->hide();
}

void AppMainWindow::unminimize() {
  if (const auto window = find_main_window(app_)) window->unminimize();
}

void AppMainWindow::show() {
  if (const auto window = find_main_window(app_)) window->show();
}

void AppMainWindow::focus() {
  if (const auto window = find_main_window(app_)) window->focus();
}

}  // namespace launcher
