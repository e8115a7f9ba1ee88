#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <optional>
#include <system_error>

namespace launch_core {

// What the kernel tells of a process in /proc/<pid>/stat.

// When the process of this id started, by the wall clock: none when no process has the id now, an
// error when the system does not tell (no /proc).
std::expected<std::optional<std::chrono::system_clock::time_point>, std::error_code> process_start(pid_t pid);

// Whether the process of this id is stopped, by a signal or by a debugger; false when no process has
// the id or the system does not tell.
bool process_stopped(pid_t pid);

}  // namespace launch_core
