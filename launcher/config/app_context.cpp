/*
 * Builds the shell's run context from the embedded configuration, the allow-list resolved from its
 * window grant, and the page files. Whichever step fails first returns its message as text.
 */
#include "config/app_context.hpp"

#include "config/shell_config.hpp"
#include "shell/grant.hpp"

namespace launcher {

std::expected<shell::Context, std::string> generate_app_context(shell::AssetTable assets) {
  auto config = shell_config();
  if (!config) return std::unexpected(config.error());
  auto allow_list = shell::resolve_grant(config->window_grant);
  if (!allow_list) return std::unexpected(allow_list.error());
  return shell::Context{
      .config = std::move(*config), .allow_list = std::move(*allow_list), .assets = std::move(assets)};
}

}  // namespace launcher
