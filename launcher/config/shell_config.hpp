#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shell/shell_config.hpp"

namespace launcher {

// The https origin (scheme, host, port when given) of an address such as the distribution server's.
std::expected<std::string, std::string> web_origin(std::string_view address);

// The embedded configuration: identity, the window "main", policy, icons, package info, grant.
// Fails when one of its fixed values does not parse or the distribution server in force (moved by
// THORNVALE_ENDPOINT_DISTRIBUTION or not) is not an https address.
std::expected<shell::ShellConfig, std::string> shell_config();

}  // namespace launcher
