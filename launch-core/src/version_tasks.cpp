/*
 * Turns a version document into its download tasks. version_tasks first checks the version
 * directory, then gathers the client jar, then each allowed library's tasks, then the asset index
 * task, and gives up at the first error with no partial list. Every destination goes through
 * contained_path or the helpers it calls.
 */
#include "version_tasks.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "asset_index.hpp"
#include "contained_path.hpp"
#include "library_tasks.hpp"
#include "rules.hpp"

namespace launch_core {
namespace {

// Gives an empty list when the document has no "client" download; otherwise it gives one
// Sha1-checked task for the jar.
CoreResult<std::vector<DownloadTask>> client_task(const VersionJson& version,
                                                  const std::filesystem::path& root) {
  std::vector<DownloadTask> tasks;
  const auto client = version.downloads.find("client");
  if (client == version.downloads.end()) return tasks;
  // Dereferences id when jar is absent, so it relies on id having been checked; version_tasks does
  // this through version_directory first.
  const std::string& name = version.jar ? *version.jar : *version.id;
  // A name such as "../x" would leave versions/, and contained_path refuses it before any task is
  // built.
  auto path = contained_path(root / "versions", fmt::format("{0}/{0}.jar", name));
  if (!path) return std::unexpected(std::move(path.error()));
  tasks.push_back({download_check::Sha1{client->second.sha1}, client->second.url, std::move(*path),
                   fmt::format("client {}", name), client->second.size});
  return tasks;
}

}  // namespace

// Shared with other callers, and checks only that the id stays below versions/; it does not check
// whether the folder exists.
CoreResult<std::filesystem::path> version_directory(const VersionJson& version,
                                                    const std::filesystem::path& root) {
  if (!version.id) return core_fail(core_error::MissingField{"version json", "id"});
  return contained_path(root / "versions", *version.id);
}

CoreResult<std::vector<DownloadTask>> version_tasks(const VersionJson& version,
                                                    const std::filesystem::path& root) {
  // The directory itself is discarded; this call exists for its MissingField and UnsafePath
  // checks.
  if (auto directory = version_directory(version, root); !directory) {
    return std::unexpected(std::move(directory.error()));
  }
  auto tasks = client_task(version, root);
  if (!tasks) return tasks;
  for (const Library& library : version.libraries) {
    // Libraries whose rules refuse this machine add nothing.
    if (!rules_allow(library.rules, {})) continue;
    auto more = library_tasks(library, root);
    // The first library that fails stops the whole list, and its error is returned as it stands.
    if (!more) return more;
    std::ranges::move(*more, std::back_inserter(*tasks));
  }
  auto index = asset_index_task(version, root);
  if (!index) return index;
  std::ranges::move(*index, std::back_inserter(*tasks));
  return tasks;
}

}  // namespace launch_core
