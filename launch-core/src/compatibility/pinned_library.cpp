#include "compatibility/pinned_library.hpp"

#include <fmt/format.h>

#include <string>

#include "maven.hpp"
#include "service_endpoints.hpp"

namespace launch_core {
namespace {

constexpr std::string_view kLwjgl3Version = "3.3.1-mmachina.1";

// The coordinates are constants of this program; a malformed one is a programming error, caught by
// the tests of every pinned set, so it may throw.
MavenCoordinate pinned_coordinate(std::string_view coordinate) {
  return parse_maven_coordinate(coordinate).value();
}

LibraryArtifact artifact(std::string path, std::string_view url, std::string_view sha1, std::uint64_t size) {
  return {std::move(path), std::string(url), std::string(sha1), size};
}

// What a library of native files needs besides its classifier: which classifier serves macOS, and
// that the archive's signatures stay out of the natives directory.
Library natives_library(std::string name, LibraryDownloads downloads, std::string classifier) {
  Library library;
  library.name = std::move(name);
  library.downloads = std::move(downloads);
  library.natives.emplace().emplace("osx", std::move(classifier));
  library.extract.emplace().emplace("exclude", std::vector<std::string>{"META-INF/"});
  return library;
}

}  // namespace

Library pinned_library(std::string_view coordinate, std::string_view url, std::string_view sha1,
                       std::uint64_t size) {
  Library library;
  library.name = std::string(coordinate);
  library.downloads.emplace().artifact =
      artifact(maven_coordinate_path(pinned_coordinate(coordinate)), url, sha1, size);
  return library;
}

Library pinned_natives_library(std::string_view coordinate, std::string_view classifier_path,
                               std::string_view url, std::string_view sha1, std::uint64_t size) {
  LibraryDownloads downloads;
  downloads.classifiers.emplace("natives-osx", artifact(std::string(classifier_path), url, sha1, size));
  return natives_library(std::string(coordinate), std::move(downloads), "natives-osx");
}

Library lwjgl3_arm64_library(std::string_view module, std::string_view main_sha1, std::uint64_t main_size,
                             std::string_view natives_sha1, std::uint64_t natives_size) {
  auto name = fmt::format("org.lwjgl:{}:{}", module, kLwjgl3Version);
  auto coordinate = pinned_coordinate(name);
  const auto release = fmt::format("{}/MinecraftMachina/lwjgl3/releases/download/{}",
                                   service_endpoints().release_host, kLwjgl3Version);

  LibraryDownloads downloads;
  downloads.artifact = artifact(maven_coordinate_path(coordinate), fmt::format("{}/{}.jar", release, module),
                                main_sha1, main_size);
  coordinate.classifier = "natives-macos";
  downloads.classifiers.emplace(
      "natives-macos",
      artifact(maven_coordinate_path(coordinate),
               fmt::format("{}/{}-natives-macos-arm64.jar", release, module), natives_sha1, natives_size));
  return natives_library(std::move(name), std::move(downloads), "natives-macos");
}

}  // namespace launch_core
