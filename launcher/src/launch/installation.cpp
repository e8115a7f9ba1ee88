#include "launch/installation.hpp"

#include <fmt/format.h>

#include <system_error>

#include "io/file_replacement.hpp"
#include "launch/game_java.hpp"
#include "launch/install_error.hpp"
#include "launch/launcher_profiles.hpp"
#include "launch/loader_choice.hpp"
#include "loaders/install_loader.hpp"

namespace launcher {

namespace fs = std::filesystem;
using launch_core::ModLoader;

namespace {

// Forge and NeoForge installers run the bare "java" and expect a vanilla launcher's profile file.
bool runs_an_installer(ModLoader loader) {
  return loader == ModLoader::Forge || loader == ModLoader::NeoForge;
}

}  // namespace

std::optional<std::string> reusable_version_id(const InstallState& state, const Manifest& manifest,
                                               std::string_view signature, const fs::path& root) {
  if (state.minecraftVersion != manifest.minecraft.version) return std::nullopt;
  if (state.loaderSignature != signature) return std::nullopt;
  if (!state.versionId) return std::nullopt;
  const std::string& id = *state.versionId;
  std::error_code ec;
  if (!fs::is_regular_file(root / "versions" / id / fmt::format("{}.json", id), ec)) return std::nullopt;
  return id;
}

AppResult<std::string> install_game_version(const fs::path& data_dir, const Manifest& manifest,
                                            const Settings& settings, std::string_view signature,
                                            RunInstallState& state, ProgressReporter& reporter) {
  const fs::path root = data_dir / "minecraft";
  const std::string& minecraft_version = manifest.minecraft.version;
  auto loader = loader_request_from_manifest(manifest);
  if (loader && runs_an_installer(loader->first)) {
    if (auto java = prepare_installer_java(data_dir, minecraft_version, settings, reporter); !java) {
      return app_fail(std::move(java.error()));
    }
    if (auto profiles = ensure_launcher_profiles(root); !profiles)
      return app_fail(std::move(profiles.error()));
  }

  reporter.set_stage(fmt::format("Installation de Minecraft {}", minecraft_version));
  InstallProgress progress{.reporter = reporter};
  auto id =
      launch_core::install_loader(root, {.minecraft_version = minecraft_version, .loader = std::move(loader)},
                                  install_callback(progress));
  if (!id) return app_fail(to_install_error(std::move(id.error())));
  // The files with a SHA-1 were not flushed one by one, and once the installation is recorded, the
  // next plays use them without checking any digest, as they use what a loader's installer wrote:
  // all of it reaches the disk, at once, before the record does.
  if (auto error = launch_core::flush_file_system(root)) return app_fail(error);

  state.value.minecraftVersion = minecraft_version;
  state.value.loaderSignature = std::string(signature);
  state.value.versionId = *id;
  if (auto saved = state.save(); !saved) return app_fail(std::move(saved.error()));
  return std::move(*id);
}

}  // namespace launcher
