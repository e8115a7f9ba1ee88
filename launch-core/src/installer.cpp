/*
 * Installs a version in a fixed order: it rewrites the version for Apple Silicon, downloads the
 * version's own tasks, then the asset index and its objects, and finally unpacks native jars. Each
 * step returns at its first failure and keeps earlier results on disk. Every step works on the
 * rewritten copy, so the libraries fetched and the natives unpacked are the replacements.
 */
#include "installer.hpp"

#include "asset_index.hpp"
#include "compatibility/mod.hpp"
#include "io/download_all.hpp"
#include "native_jars.hpp"
#include "natives.hpp"
#include "version_tasks.hpp"

namespace launch_core {
namespace {

// The index must be downloaded before it can be read, so the index tasks run first and the object
// tasks are built from the file they leave.
CoreResult<void> install_assets(const VersionJson& version, const std::filesystem::path& root,
                                const InstallCallback& callback) {
  // Normally a single Skipped: the main run has just fetched the index.
  auto index_task = asset_index_task(version, root);
  if (!index_task) return std::unexpected(std::move(index_task.error()));
  if (auto done = download_all(*index_task, callback); !done) return done;
  // A version with no asset index has no objects to fetch, so the step ends here.
  if (!version.assetIndex) return {};

  // Deriving the path from the index id can fail, so it is checked before reading.
  auto index_path = asset_index_path(root, version.assetIndex->id);
  if (!index_path) return std::unexpected(std::move(index_path.error()));
  auto index = read_asset_index(*index_path);
  if (!index) return std::unexpected(std::move(index.error()));
  auto objects = asset_object_tasks(*index, root);
  if (!objects) return std::unexpected(std::move(objects.error()));
  return download_all(*objects, callback);
}

CoreResult<void> unpack_natives(const VersionJson& version, const std::filesystem::path& root,
                                const std::filesystem::path& natives_dir) {
  // The natives directory is created before any extraction, so that each jar can write into it.
  std::error_code ec;
  std::filesystem::create_directories(natives_dir, ec);
  if (ec) return io_fail(ec);
  auto jars = native_jars(version, root);
  if (!jars) return std::unexpected(std::move(jars.error()));
  for (const NativeJar& jar : *jars) {
    // Each jar's own exclude list, such as META-INF/ for the pinned natives, is passed to the
    // extractor.
    if (auto done = extract_natives(jar.jar, natives_dir, jar.exclude); !done) return done;
  }
  return {};
}

}  // namespace

CoreResult<void> install_version(const VersionJson& original, const std::filesystem::path& root,
                                 const InstallCallback& callback) {
  // With skip false the rewrite always runs. It returns an unchanged copy for versions it does not
  // touch.
  const VersionJson version = apply_apple_silicon_compat(original, false);
  auto directory = version_directory(version, root);
  if (!directory) return std::unexpected(std::move(directory.error()));
  auto tasks = version_tasks(version, root);
  if (!tasks) return std::unexpected(std::move(tasks.error()));
  if (auto done = download_all(*tasks, callback); !done) return done;
  if (auto done = install_assets(version, root, callback); !done) return done;
  // The natives go under the rewritten version's directory, in its "natives" subdirectory.
  return unpack_natives(version, root, *directory / "natives");
}

}  // namespace launch_core
