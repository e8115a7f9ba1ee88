#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core_error.hpp"
#include "io/download_task.hpp"
#include "version_json.hpp"

namespace launch_core {

// A library artifact brought to <root>/libraries/<artifact path>, verified by its SHA-1. UnsafePath
// when the artifact path would leave the libraries directory.
CoreResult<DownloadTask> library_task(const LibraryArtifact& artifact, const std::filesystem::path& root,
                                      std::string label);

// The library's macOS native-library jar: the classifier its natives name for "osx" (with "${arch}"
// read as "64"), looked up among its downloads' classifiers. Null when any link is missing.
const LibraryArtifact* osx_native_artifact(const Library& library);

// What one library allowed on this machine contributes to an install, in order: its artifact and
// its macOS native jar when it lists downloads; else, when it names no natives, its Maven file
// fetched only when missing from its own repository or the Fabric Maven repository. Fails with
// InvalidMavenCoordinate or UnsafePath before anything is downloaded.
CoreResult<std::vector<DownloadTask>> library_tasks(const Library& library,
                                                    const std::filesystem::path& root);

}  // namespace launch_core
