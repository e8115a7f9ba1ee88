/*
 * Turns a grant into the flat allow list the bridge checks, and answers whether one shell command
 * may run in one window. Resolution first refuses any window name that is empty or uses a glob
 * character, then looks each named permission set up in a fixed built-in table and crosses its
 * commands with the grant's windows. An unknown name stops resolution with an error rather than
 * being skipped.
 */
#include "shell/grant.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace shell {
namespace {

struct PermissionSet {
  std::string_view name;
  std::vector<std::string_view> commands;
};

// The shell's default permission sets. Only the event area offers commands to pages; the other
// areas exist so that a grant naming them resolves, and give pages nothing in this shell.
const std::vector<PermissionSet>& permission_sets() {
  static const std::vector<PermissionSet> sets = {
      {"path:default", {}},      {"event:default", {"shell:event.listen", "shell:event.unlisten"}},
      {"window:default", {}},    {"webview:default", {}},
      {"app:default", {}},       {"image:default", {}},
      {"resources:default", {}}, {"menu:default", {}},
      {"tray:default", {}},
  };
  return sets;
}

}  // namespace

std::expected<std::vector<AllowedCommand>, std::string> resolve_grant(const Grant& grant) {
  // Window names are compared literally later on, so any of "*?[]" is refused here rather than
  // being taken as text.
  for (const auto& window : grant.windows)
    if (window.empty() || window.find_first_of("*?[]") != std::string::npos)
      return std::unexpected(fmt::format("unsupported window pattern \"{}\"", window));
  std::vector<AllowedCommand> allowed;
  for (const auto& permission : grant.permissions) {
    const auto& sets = permission_sets();
    const auto set = std::ranges::find(sets, permission, &PermissionSet::name);
    if (set == sets.end()) return std::unexpected(fmt::format("unknown permission \"{}\"", permission));
    // For example, "event:default" with windows "main" and "aux" gives four entries; a set with no
    // commands adds nothing, and a permission named twice adds its entries twice.
    for (const auto command : set->commands)
      for (const auto& window : grant.windows) allowed.push_back({std::string(command), window, grant.local});
  }
  return allowed;
}

bool command_allowed(std::span<const AllowedCommand> allow_list, std::string_view command,
                     std::string_view window_label) {
  return std::ranges::any_of(allow_list, [&](const AllowedCommand& entry) {
    // A match needs an identical command and label; an entry whose local flag is false never
    // matches here.
    return entry.local && entry.command == command && entry.window_pattern == window_label;
  });
}

}  // namespace shell
