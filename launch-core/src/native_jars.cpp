#include "native_jars.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "contained_path.hpp"
#include "library_tasks.hpp"
#include "maven.hpp"
#include "rules.hpp"

namespace launch_core {
namespace {

// Classifiers under which a library's own artifact is already a macOS native build.
constexpr std::array<std::string_view, 3> kNativeClassifiers = {"natives-macos", "natives-osx-arm64",
                                                                "natives-macos-arm64"};

std::vector<std::string> exclusions(const Library& library) {
  if (!library.extract) return {};
  const auto exclude = library.extract->find("exclude");
  if (exclude == library.extract->end()) return {};
  return exclude->second;
}

// The jars one library contributes, in order; null where there is none. The name is parsed even
// when the first is found, so a malformed name fails whatever else the library holds.
CoreResult<std::array<const LibraryArtifact*, 2>> candidates(const Library& library) {
  auto coordinate = parse_maven_coordinate(library.name);
  if (!coordinate) return std::unexpected(std::move(coordinate.error()));
  const auto& own = library.downloads->artifact;
  const bool own_is_native =
      own && coordinate->classifier &&
      std::ranges::find(kNativeClassifiers, *coordinate->classifier) != kNativeClassifiers.end();
  return std::array{osx_native_artifact(library), own_is_native ? &*own : nullptr};
}

}  // namespace

CoreResult<std::vector<NativeJar>> native_jars(const VersionJson& version,
                                               const std::filesystem::path& root) {
  std::vector<NativeJar> jars;
  std::unordered_set<std::string_view> seen;
  for (const Library& library : version.libraries) {
    if (!library.downloads || !rules_allow(library.rules, {})) continue;
    auto found = candidates(library);
    if (!found) return std::unexpected(std::move(found.error()));
    for (const LibraryArtifact* artifact : *found) {
      if (artifact == nullptr || !seen.insert(artifact->path).second) continue;
      auto jar = contained_path(root / "libraries", artifact->path);
      if (!jar) return std::unexpected(std::move(jar.error()));
      jars.push_back({std::move(*jar), exclusions(library)});
    }
  }
  return jars;
}

}  // namespace launch_core
