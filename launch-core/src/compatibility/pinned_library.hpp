#pragma once

#include <cstdint>
#include <string_view>

#include "version_json.hpp"

namespace launch_core {

// Libraries pinned to one exact build: each names its own address, SHA-1 and size and carries no
// rules, so it applies everywhere and is verified on download. The coordinates handed in are fixed
// texts of the compatibility rewrite, always valid Maven coordinates.

// A jar on the class path, kept at the coordinate's repository path.
Library pinned_library(std::string_view coordinate, std::string_view url, std::string_view sha1,
                       std::uint64_t size);

// Only native files for macOS: one "natives-osx" classifier at `classifier_path`, extracted without
// its META-INF/ directory.
Library pinned_natives_library(std::string_view coordinate, std::string_view classifier_path,
                               std::string_view url, std::string_view sha1, std::uint64_t size);

// One LWJGL 3 module of the arm64 macOS build 3.3.1-mmachina.1 from the public release host: the
// module's jar and its "natives-macos" classifier.
Library lwjgl3_arm64_library(std::string_view module, std::string_view main_sha1, std::uint64_t main_size,
                             std::string_view natives_sha1, std::uint64_t natives_size);

}  // namespace launch_core
