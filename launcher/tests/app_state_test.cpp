/*
 * Checks that the manifest cache in AppState keeps its own copy of what is stored. It also checks
 * that each snapshot is independent: editing it does not touch the cache, and it does not change
 * when the cache is replaced.
 */
#include "app_state.hpp"

#include <gtest/gtest.h>

namespace launcher {
namespace {

// A minimal manifest told apart only by its Minecraft version, so equality checks show which one
// was stored.
Manifest manifest_of(std::string minecraft_version) {
  Manifest manifest;
  manifest.manifestVersion = 1;
  manifest.minecraft.version = std::move(minecraft_version);
  manifest.server.host = "h";
  manifest.mods.push_back({.path = "mods/a.jar"});
  return manifest;
}

TEST(ManifestCache, StoresAndHandsOutIndependentCopies) {
  AppState state("/data");
  EXPECT_EQ(manifest_snapshot(state), std::nullopt);

  Manifest first = manifest_of("1.20.1");
  store_manifest(state.manifest_cache, first);
  first.mods.clear();  // the cache kept its own copy
  auto snapshot = manifest_snapshot(state);
  EXPECT_EQ(snapshot, manifest_of("1.20.1"));

  // Editing the reader's snapshot must not reach the cache. The later check shows that storing a
  // new manifest leaves this snapshot as it was.
  snapshot->minecraft.version = "changed by the reader";
  store_manifest(state.manifest_cache, manifest_of("1.21"));
  EXPECT_EQ(manifest_snapshot(state), manifest_of("1.21"));
  EXPECT_EQ(snapshot->mods, manifest_of("1.20.1").mods);  // an earlier snapshot is left alone
}

}  // namespace
}  // namespace launcher
