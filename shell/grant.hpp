#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell_config.hpp"

namespace shell {

// One shell command that pages of the matching windows may call.
struct AllowedCommand {
  std::string command;         // e.g. "shell:event.listen"
  std::string window_pattern;  // a literal window label
  bool local = true;           // only the application's own pages

  bool operator==(const AllowedCommand&) const = default;
};

// Shell commands (as opposed to the application's own commands) carry this prefix.
inline constexpr std::string_view kShellCommandPrefix = "shell:";

// The grant's permission sets expanded into the commands they allow, one entry per command and
// window. Unknown permission sets and non-literal window patterns are refused.
std::expected<std::vector<AllowedCommand>, std::string> resolve_grant(const Grant& grant);

bool command_allowed(std::span<const AllowedCommand> allow_list, std::string_view command,
                     std::string_view window_label);

}  // namespace shell
