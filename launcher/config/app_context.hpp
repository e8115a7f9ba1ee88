#pragma once

#include <expected>
#include <string>

#include "shell/context.hpp"

namespace launcher {

// The configuration with its grant resolved into the shell's allow-list, and the page files.
std::expected<shell::Context, std::string> generate_app_context(shell::AssetTable assets);

}  // namespace launcher
