/*
 * Reads the manifest's loader entry two ways: as a text signature that decides whether an earlier
 * installation can be reused, and as the request the launch core installs from.
 */
#include "launch/loader_choice.hpp"

#include <fmt/format.h>

namespace launcher {

using launch_core::LoaderVersion;
using launch_core::ModLoader;

std::string loader_signature(const Manifest& manifest) {
  const LoaderInfo& loader = manifest.minecraft.loader;
  // A missing version gives "<kind>:latest", while an empty one gives "<kind>:" with nothing after
  // the colon.
  return fmt::format("{}:{}", loader_kind_name(loader.kind), loader.version.value_or("latest"));
}

std::optional<std::pair<ModLoader, LoaderVersion>> loader_request_from_manifest(const Manifest& manifest) {
  const LoaderInfo& loader = manifest.minecraft.loader;
  ModLoader kind{};
  switch (loader.kind) {
    case LoaderKind::Vanilla:
      return std::nullopt;
    case LoaderKind::Fabric:
      kind = ModLoader::Fabric;
      break;
    case LoaderKind::Quilt:
      kind = ModLoader::Quilt;
      break;
    case LoaderKind::Forge:
      kind = ModLoader::Forge;
      break;
    case LoaderKind::NeoForge:
      kind = ModLoader::NeoForge;
      break;
  }
  // Unlike the signature, the request treats an empty version like a missing one: both ask for the
  // latest.
  if (loader.version && !loader.version->empty()) {
    return std::pair(kind, LoaderVersion{launch_core::loader_version::Exact{*loader.version}});
  }
  return std::pair(kind, LoaderVersion{launch_core::loader_version::Latest{}});
}

}  // namespace launcher
