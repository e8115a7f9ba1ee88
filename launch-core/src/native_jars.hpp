#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core_error.hpp"
#include "version_json.hpp"

namespace launch_core {

// One native-library jar to unpack, with the entry-name prefixes its library excludes.
struct NativeJar {
  std::filesystem::path jar;
  std::vector<std::string> exclude;
  bool operator==(const NativeJar&) const = default;
};

// The native-library jars below <root>/libraries of the libraries allowed on this machine that list
// downloads, in library order, each jar once: a library's macOS native jar, then its own artifact
// when the classifier of its name marks it as a macOS native build. Every such library's name must
// be a valid Maven coordinate (InvalidMavenCoordinate otherwise).
CoreResult<std::vector<NativeJar>> native_jars(const VersionJson& version, const std::filesystem::path& root);

}  // namespace launch_core
