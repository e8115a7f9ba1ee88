#pragma once

#include <functional>

namespace shell::detail {

// Queues work for the GTK main loop and returns at once, from any thread. Work never runs inline,
// even when posted from the main thread, and no exception escapes into GLib.
void post_to_main(std::move_only_function<void()> work);

// Runs work inside a C callback: an exception is reported on standard error and stops there.
void guarded(const char* where, const std::function<void()>& work);

}  // namespace shell::detail
