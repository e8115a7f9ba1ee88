#pragma once

#include <optional>
#include <string>
#include <utility>

#include "loaders/loader_request.hpp"
#include "manifest/manifest.hpp"

namespace launcher {

// What identifies the manifest's loader in state.json and in the log: the kind's name, ":", then
// the version as written, or "latest" when the manifest names none. An empty version is kept
// apart from a missing one, so that changing one into the other installs again.
std::string loader_signature(const Manifest& manifest);

// The loader the launch core installs on top of the Minecraft version: none for vanilla; an empty
// or missing version asks for the latest.
std::optional<std::pair<launch_core::ModLoader, launch_core::LoaderVersion>> loader_request_from_manifest(
    const Manifest& manifest);

}  // namespace launcher
