#pragma once

#include <optional>
#include <string>

#include "manifest/manifest.hpp"

namespace launcher {

// The Microsoft client identifier for sign-in: the manifest's `auth.azureClientId` exactly as
// written when it is not blank, else the identifier built into the launcher.
std::string choose_client_id(const std::optional<Manifest>& manifest);

}  // namespace launcher
