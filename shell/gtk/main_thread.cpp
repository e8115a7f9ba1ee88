/*
 * Moves work onto the GTK main loop through one-shot idle sources, and fences C callbacks against
 * C++ exceptions.
 */
#include "shell/gtk/main_thread.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <cstdio>
#include <exception>

namespace shell::detail {

using Work = std::move_only_function<void()>;

void post_to_main(Work work) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guarded("posted work", [data] { (*static_cast<Work*>(data))(); });
        // Each posted item runs once; the destroy notifier then frees the heap copy of it.
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

void guarded(const char* where, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    fmt::print(stderr, "shell: {} failed: {}\n", where, e.what());
  } catch (...) {
    fmt::print(stderr, "shell: {} failed with an unknown error\n", where);
  }
}

}  // namespace shell::detail
