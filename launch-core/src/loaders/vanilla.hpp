#pragma once

#include <filesystem>
#include <string_view>

#include "core_error.hpp"
#include "io/install_event.hpp"

namespace launch_core {

// Fetches the Minecraft version's document from Mojang, writes it to
// <root>/versions/<id>/<id>.json before anything else is fetched, then installs that version (not
// merged with anything) reporting to `callback`. A document without id is MissingField
// {"version json", "id"}.
CoreResult<void> install_vanilla(const std::filesystem::path& root, std::string_view minecraft_version,
                                 const InstallCallback& callback);

}  // namespace launch_core
