/*
 * Installs a vanilla Minecraft version and, when asked, a mod loader on top of it, returning the
 * version id to launch. Fabric and Quilt go through their metadata service: choose a loader
 * version, fetch its profile JSON, save it under versions, then install it merged with its
 * parents. Forge and NeoForge go through their Maven repository: choose a build from
 * maven-metadata.xml unless given exactly, download and run the installer jar, then derive the id
 * it writes. Both paths end in install_merged, which needs that version file already on disk.
 */
#include "loaders/install_loader.hpp"

#include <fmt/format.h>

#include "installer.hpp"
#include "io/fetch.hpp"
#include "load_version.hpp"
#include "loaders/fabric_quilt.hpp"
#include "loaders/fetch_text.hpp"
#include "loaders/forge_versions.hpp"
#include "loaders/installer_download.hpp"
#include "loaders/installer_process.hpp"
#include "loaders/loader_profile.hpp"
#include "loaders/maven_metadata.hpp"
#include "loaders/vanilla.hpp"
#include "service_endpoints.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;

// Where a Forge-like loader keeps its metadata and installers, and how its newest build is chosen.
struct MavenLoader {
  std::string name;        // "forge" or "neoforge": the artifact and the installer's file name
  std::string repository;  // the artifact's folder in the Maven repository
  CoreResult<std::string> (*pick)(std::span<const std::string>, std::string_view);
};

// Only NeoForge is tested for; any other loader value reaching here gets the Forge repository and
// picker.
MavenLoader maven_loader(ModLoader loader) {
  const auto& endpoints = service_endpoints();
  if (loader == ModLoader::NeoForge) {
    return {"neoforge", endpoints.neoforge_maven + "/releases/net/neoforged/neoforge",
            &pick_neoforge_version};
  }
  return {"forge", endpoints.forge_maven + "/net/minecraftforge/forge", &pick_forge_version};
}

// The loader's version tree file is in place; resolve it against its parents and install that.
CoreResult<std::string> install_merged(const fs::path& root, std::string id,
                                       const InstallCallback& callback) {
  // load_version reads <root>/versions/<id>/<id>.json and its inheritsFrom chain, so the profile
  // save or the installer run must have written that file first.
  auto merged = load_version(root, id);
  if (!merged) return core_fail(merged.error());
  // The callback sees only this merged install's events; the id, not the merged document, is
  // returned.
  if (auto installed = install_version(*merged, root, callback); !installed) {
    return core_fail(installed.error());
  }
  return id;
}

CoreResult<std::string> install_fabric_quilt(const fs::path& root, std::string_view minecraft_version,
                                             ModLoader loader, const LoaderVersion& version,
                                             const InstallCallback& callback) {
  auto loader_version = choose_fabric_quilt_loader(loader, version);
  if (!loader_version) return core_fail(loader_version.error());
  auto profile = fetch_json(fabric_quilt_profile_url(loader, minecraft_version, *loader_version));
  if (!profile) return core_fail(profile.error());
  // The id is read before the profile is saved, so a profile without one fails before anything is
  // written.
  auto id = loader_profile_id(*profile);
  if (!id) return core_fail(id.error());
  if (auto saved = save_loader_profile(root, *profile); !saved) return core_fail(saved.error());
  return install_merged(root, std::move(*id), callback);
}

CoreResult<std::string> choose_maven_version(const MavenLoader& maven, std::string_view minecraft_version,
                                             const LoaderVersion& version) {
  if (const auto* exact = std::get_if<loader_version::Exact>(&version)) return exact->version;
  // Example: Forge reads <forge_maven>/net/minecraftforge/forge/maven-metadata.xml, and the picker
  // then filters its versions by the Minecraft version.
  auto text = fetch_text(maven.repository + "/maven-metadata.xml");
  if (!text) return core_fail(text.error());
  auto metadata = parse_maven_metadata(*text);
  if (!metadata) return core_fail(metadata.error());
  return maven.pick(metadata->versions, minecraft_version);
}

CoreResult<std::string> install_forge_neoforge(const fs::path& root, std::string_view minecraft_version,
                                               ModLoader loader, const LoaderVersion& version,
                                               const InstallCallback& callback) {
  const auto maven = maven_loader(loader);
  auto maven_version = choose_maven_version(maven, minecraft_version, version);
  if (!maven_version) return core_fail(maven_version.error());
  const auto& v = *maven_version;
  // Example: NeoForge version 20.4.80 downloads
  // <repository>/20.4.80/neoforge-20.4.80-installer.jar into the installers folder.
  auto jar = download_loader_installer(
      root, maven.name, v, fmt::format("{}/{}/{}-{}-installer.jar", maven.repository, v, maven.name, v));
  if (!jar) return core_fail(jar.error());
  // The installer runs with "java" from PATH and the game root as its target; it must exit with
  // status 0 before any id is derived.
  if (auto ran = run_loader_installer({"java", *jar, root, loader}); !ran) return core_fail(ran.error());
  // Forge "1.20.1-47.3.0" becomes "1.20.1-forge-47.3.0"; NeoForge "20.4.80" becomes
  // "neoforge-20.4.80", which cannot fail.
  auto id = loader == ModLoader::Forge ? forge_version_id(v)
                                       : CoreResult<std::string>(fmt::format("neoforge-{}", v));
  if (!id) return core_fail(id.error());
  return install_merged(root, std::move(*id), callback);
}

}  // namespace

CoreResult<std::string> install_loader(const fs::path& root, LoaderRequest request,
                                       const InstallCallback& callback) {
  // Vanilla is installed first in every case, so its files are in place before any loader step;
  // its failure ends the call.
  if (auto vanilla = install_vanilla(root, request.minecraft_version, callback); !vanilla) {
    return core_fail(vanilla.error());
  }
  // Without a loader, the requested Minecraft version itself is the id to launch.
  if (!request.loader) return std::move(request.minecraft_version);
  const auto& [loader, version] = *request.loader;
  if (loader == ModLoader::Fabric || loader == ModLoader::Quilt) {
    return install_fabric_quilt(root, request.minecraft_version, loader, version, callback);
  }
  return install_forge_neoforge(root, request.minecraft_version, loader, version, callback);
}

}  // namespace launch_core
