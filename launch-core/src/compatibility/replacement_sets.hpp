#pragma once

#include <vector>

#include "version_json.hpp"

namespace launch_core {

// The arm64 builds that stand in for LWJGL 2 and the libraries around it (text to speech, the
// Objective-C bridge, JInput), in the order they are appended.
std::vector<Library> lwjgl2_replacements();

// The Objective-C bridge, then the seven LWJGL 3 modules of the pinned arm64 build, in the order
// they are appended.
std::vector<Library> lwjgl3_replacements();

}  // namespace launch_core
