/*
 * Maps each LoaderKind to its display name by its position, so the array order must follow the
 * enumerators.
 */
#include "manifest/manifest.hpp"

namespace launcher {

std::string_view loader_kind_name(LoaderKind kind) {
  static constexpr std::array<std::string_view, 5> names = {"Vanilla", "Fabric", "NeoForge", "Forge",
                                                            "Quilt"};
  return names.at(static_cast<std::size_t>(kind));
}

}  // namespace launcher
