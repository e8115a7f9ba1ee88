#pragma once

#include "shell/asset_table.hpp"

namespace launcher {

// The page files of ui/, compressed when the program is built; generated.
shell::AssetTable asset_table();

}  // namespace launcher
