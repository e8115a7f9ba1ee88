#pragma once

#include <vector>

#include "shell/asset_table.hpp"
#include "shell/grant.hpp"
#include "shell/shell_config.hpp"

namespace shell {

// Everything the shell needs to build the application: configuration, resolved grant, page files.
struct Context {
  ShellConfig config;
  std::vector<AllowedCommand> allow_list;
  AssetTable assets;
};

}  // namespace shell
