#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "mod_loader.hpp"

namespace launch_core {

namespace loader_version {
// Chosen from the loader's own listing at install time.
struct Latest {
  bool operator==(const Latest&) const = default;
};
// A Fabric or Quilt loader version, or a Forge or NeoForge Maven version, used as given.
struct Exact {
  std::string version;
  bool operator==(const Exact&) const = default;
};
}  // namespace loader_version

using LoaderVersion = std::variant<loader_version::Latest, loader_version::Exact>;

// One Minecraft version and, unless vanilla is wanted, the mod loader to put on top of it.
struct LoaderRequest {
  std::string minecraft_version;
  std::optional<std::pair<ModLoader, LoaderVersion>> loader;
  bool operator==(const LoaderRequest&) const = default;
};

}  // namespace launch_core
