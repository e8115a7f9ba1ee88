/*
 * Fetches the version document, saves it under the root, then installs it. The save comes first,
 * so the document stays on disk even when installation fails, and any failure returns at once.
 */
#include "loaders/vanilla.hpp"

#include "installer.hpp"
#include "loaders/version_file.hpp"
#include "version_manifest.hpp"

namespace launch_core {

CoreResult<void> install_vanilla(const std::filesystem::path& root, std::string_view minecraft_version,
                                 const InstallCallback& callback) {
  auto version = fetch_version_json(minecraft_version);
  if (!version) return core_fail(version.error());
  if (auto saved = save_version_file(root, *version, "version json"); !saved) return core_fail(saved.error());
  return install_version(*version, root, callback);
}

}  // namespace launch_core
