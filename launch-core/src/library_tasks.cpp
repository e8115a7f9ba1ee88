/*
 * Turns one library entry of a version document into download tasks below <root>/libraries.
 * library_tasks picks the case: listed downloads give the main artifact and the macOS native jar,
 * each checked by SHA-1 through library_task (osx_native_artifact finds the native jar's
 * classifier). A library with neither downloads nor natives goes to maven_task and is fetched by
 * its Maven path only when absent. Every target path passes contained_path before a task is built.
 */
#include "library_tasks.hpp"

#include <fmt/format.h>

#include "contained_path.hpp"
#include "maven.hpp"
#include "service_endpoints.hpp"

namespace launch_core {
namespace {

// The next search starts past the inserted text, so a replacement that contains `from` is not
// scanned again; "natives-osx-${arch}" with "${arch}" to "64" gives "natives-osx-64".
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Strips every trailing slash, so a repository ending in "//" still joins the relative path with
// exactly one "/".
std::string_view without_trailing_slashes(std::string_view text) {
  while (text.ends_with('/')) text.remove_suffix(1);
  return text;
}

// A library that lists no downloads is fetched by its Maven coordinate, and only when missing: such
// libraries publish no checksum.
CoreResult<DownloadTask> maven_task(const Library& library, const std::filesystem::path& root) {
  auto coordinate = parse_maven_coordinate(library.name);
  if (!coordinate) return std::unexpected(std::move(coordinate.error()));
  const std::string relative = maven_coordinate_path(*coordinate);
  auto path = contained_path(root / "libraries", relative);
  if (!path) return std::unexpected(std::move(path.error()));
  const std::string_view repository = library.url ? *library.url : service_endpoints().fabric_maven;
  return DownloadTask{download_check::IfMissing{},
                      fmt::format("{}/{}", without_trailing_slashes(repository), relative), std::move(*path),
                      fmt::format("library {}", library.name)};
}

}  // namespace

CoreResult<DownloadTask> library_task(const LibraryArtifact& artifact, const std::filesystem::path& root,
                                      std::string label) {
  auto path = contained_path(root / "libraries", artifact.path);
  if (!path) return std::unexpected(std::move(path.error()));
  // The artifact's declared size goes along with the SHA-1 check; library_tasks passes the library
  // name as the label.
  return DownloadTask{download_check::Sha1{artifact.sha1}, artifact.url, std::move(*path), std::move(label),
                      artifact.size};
}

const LibraryArtifact* osx_native_artifact(const Library& library) {
  if (!library.downloads || !library.natives) return nullptr;
  const auto classifier = library.natives->find("osx");
  if (classifier == library.natives->end()) return nullptr;
  const auto& classifiers = library.downloads->classifiers;
  const auto artifact = classifiers.find(replace_all(classifier->second, "${arch}", "64"));
  // The pointer refers into the library's classifier map, so it is valid only while that library
  // lives.
  return artifact != classifiers.end() ? &artifact->second : nullptr;
}

CoreResult<std::vector<DownloadTask>> library_tasks(const Library& library,
                                                    const std::filesystem::path& root) {
  std::vector<DownloadTask> tasks;
  if (library.downloads) {
    // At most two tasks, in order: artifact, then macOS native jar; a library with downloads but
    // neither yields an empty list.
    for (const LibraryArtifact* artifact :
         {library.downloads->artifact ? &*library.downloads->artifact : nullptr,
          osx_native_artifact(library)}) {
      if (artifact == nullptr) continue;
      auto task = library_task(*artifact, root, library.name);
      if (!task) return std::unexpected(std::move(task.error()));
      tasks.push_back(std::move(*task));
    }
  } else if (!library.natives) {
    auto task = maven_task(library, root);
    if (!task) return std::unexpected(std::move(task.error()));
    tasks.push_back(std::move(*task));
  }
  return tasks;
}

}  // namespace launch_core
