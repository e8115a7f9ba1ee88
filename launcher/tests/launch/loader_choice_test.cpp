/*
 * Checks, for each loader kind and version, the signature string recorded for an installation and
 * the loader request derived from a manifest, so a change of either shows up as a different
 * installation.
 */
#include "launch/loader_choice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace launcher {
namespace {

using launch_core::LoaderVersion;
using launch_core::ModLoader;
using Latest = launch_core::loader_version::Latest;
using Exact = launch_core::loader_version::Exact;
using LoaderPart = std::optional<std::pair<ModLoader, LoaderVersion>>;

// Builds a manifest for Minecraft 1.21.1 with the given loader, so only the loader part varies
// between cases.
Manifest manifest_with(LoaderKind kind, std::optional<std::string> version) {
  Manifest manifest;
  manifest.minecraft = {.version = "1.21.1", .loader = {.kind = kind, .version = std::move(version)}};
  return manifest;
}

TEST(LoaderChoice, SignatureAndRequestOfEachLoader) {
  struct Case {
    LoaderKind kind;
    std::optional<std::string> version;
    std::string signature;
    LoaderPart request;
  };
  // A signature is the kind, a colon, then the version verbatim or "latest" when it is absent.
  // Vanilla never yields a request, even with a version. A version with spaces is kept unchanged
  // in both the signature and the Exact request.
  const Case cases[] = {
      {LoaderKind::Vanilla, std::nullopt, "Vanilla:latest", std::nullopt},
      {LoaderKind::Vanilla, "0.16.5", "Vanilla:0.16.5", std::nullopt},
      {LoaderKind::Fabric, std::nullopt, "Fabric:latest",
       std::pair(ModLoader::Fabric, LoaderVersion{Latest{}})},
      // An empty version asks for the latest too, but is a different installation from a missing one.
      {LoaderKind::Fabric, "", "Fabric:", std::pair(ModLoader::Fabric, LoaderVersion{Latest{}})},
      {LoaderKind::Fabric, "0.16.5", "Fabric:0.16.5",
       std::pair(ModLoader::Fabric, LoaderVersion{Exact{"0.16.5"}})},
      {LoaderKind::Quilt, " 0.26 ", "Quilt: 0.26 ",
       std::pair(ModLoader::Quilt, LoaderVersion{Exact{" 0.26 "}})},
      {LoaderKind::Forge, "1.21.1-52.0.16", "Forge:1.21.1-52.0.16",
       std::pair(ModLoader::Forge, LoaderVersion{Exact{"1.21.1-52.0.16"}})},
      {LoaderKind::NeoForge, std::nullopt, "NeoForge:latest",
       std::pair(ModLoader::NeoForge, LoaderVersion{Latest{}})},
  };
  for (const auto& c : cases) {
    const Manifest manifest = manifest_with(c.kind, c.version);
    // The signature names the case in any failure message.
    SCOPED_TRACE(c.signature);
    EXPECT_EQ(loader_signature(manifest), c.signature);
    EXPECT_EQ(loader_request_from_manifest(manifest), c.request);
  }
}

}  // namespace
}  // namespace launcher
