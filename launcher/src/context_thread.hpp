#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace launcher {

// Runs work on a new thread with a stack of the given size and waits for it to end. Fails only
// when the thread cannot be created.
std::expected<void, std::string> run_with_stack(std::size_t stack_bytes,
                                                std::move_only_function<void()> work);

}  // namespace launcher
