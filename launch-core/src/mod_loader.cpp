/*
 * Maps each mod loader to its display name.
 */
#include "mod_loader.hpp"

namespace launch_core {

std::string_view mod_loader_name(ModLoader loader) {
  switch (loader) {
    case ModLoader::Fabric:
      return "Fabric";
    case ModLoader::Quilt:
      return "Quilt";
    case ModLoader::Forge:
      return "Forge";
    case ModLoader::NeoForge:
      return "NeoForge";
  }
  // Reached only for a value outside the four enumerators, such as one cast from an integer.
  return "Unknown";
}

}  // namespace launch_core
