#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core_error.hpp"

namespace launch_core {

// The newest Forge version for a Minecraft version: among the versions that begin with
// "<minecraft_version>-" (so 1.20.1 ignores 1.20.10-x), the greatest by Maven version order, the
// later one in the list on a tie. None: LoaderVersionNotFound {Forge, "latest for Minecraft <mc>"}.
CoreResult<std::string> pick_forge_version(std::span<const std::string> versions,
                                           std::string_view minecraft_version);

// The same choice for NeoForge, whose versions begin with a prefix derived from the Minecraft
// version (neoforge_version_prefix). No prefix or no match: LoaderVersionNotFound {NeoForge, ...}.
CoreResult<std::string> pick_neoforge_version(std::span<const std::string> versions,
                                              std::string_view minecraft_version);

// The prefix of the NeoForge versions for a Minecraft version: "1.X[.Y]" gives "X.Y." (Y is 0 when
// absent); a year-numbered "A.B[.C]" with A at least 26 gives "A.B.C." (C is 0 when absent).
// Anything else has none.
std::optional<std::string> neoforge_version_prefix(std::string_view minecraft_version);

// The version id a Forge installer writes for a Maven version: "1.20.1-47.3.0" gives
// "1.20.1-forge-47.3.0". A version without "-" is InvalidVersionId.
CoreResult<std::string> forge_version_id(std::string_view maven_version);

}  // namespace launch_core
