#pragma once

#include <string_view>

namespace launch_core {

enum class ModLoader { Fabric, Quilt, Forge, NeoForge };

// The loader's name as error texts show it; also its diagnostic form.
std::string_view mod_loader_name(ModLoader loader);

}  // namespace launch_core
