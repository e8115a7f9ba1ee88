/*
 * Rejects a parsed manifest that the launcher cannot follow, returning a Manifest error that names
 * the first problem found.
 */
#include "manifest/checks.hpp"

#include <fmt/format.h>

#include "manifest/path.hpp"
#include "text/white_space.hpp"

namespace launcher {

AppResult<void> validate_manifest(const Manifest& manifest) {
  // Any format number other than 1 is refused, with a message asking the player to update the
  // launcher.
  if (manifest.manifestVersion != 1) {
    return app_fail(app_error::Manifest{fmt::format(
        "version de manifest non supportée ({}), mets le launcher à jour", manifest.manifestVersion)});
  }
  if (is_blank(manifest.minecraft.version)) {
    return app_fail(app_error::Manifest{"version de Minecraft manquante"});
  }
  if (is_blank(manifest.server.host)) return app_fail(app_error::Manifest{"adresse du serveur manquante"});
  // Mods and files go through the same path check, mods first.
  for (const auto* list : {&manifest.mods, &manifest.files}) {
    for (const RemoteFile& file : *list) {
      if (auto checked = check_manifest_path(file.path); !checked) return checked;
    }
  }
  return {};
}

}  // namespace launcher
