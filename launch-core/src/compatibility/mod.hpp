#pragma once

#include "version_json.hpp"

namespace launch_core {

// The version as it must run on Apple Silicon, whatever the machine at hand: LWJGL 2, or LWJGL 3
// without arm64 macOS natives, and the libraries that come with them are replaced by pinned arm64
// builds appended after the version's other libraries. Any other version, or any version when
// `skip` is set, comes back as an unchanged copy. Applying it to its own result changes nothing.
VersionJson apply_apple_silicon_compat(const VersionJson& version, bool skip);

}  // namespace launch_core
