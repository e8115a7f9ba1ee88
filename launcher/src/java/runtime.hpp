#pragma once

// java/: the Java runtimes installed from the runtime index, and the probe that tries a java.

#include <filesystem>
#include <optional>
#include <string_view>

#include "app_error.hpp"
#include "progress.hpp"

namespace launcher {

// The executable of an installed runtime of `component` below root/"runtime": the first of
// bin/java, bin/java.exe and jre.bundle/Contents/Home/bin/java that is a file (links followed),
// trying the platforms in runtime_platform_keys order. A runtime counts as installed only once its
// version marker is there, since an install writes it after everything else: the executable
// alone, which comes early, may belong to an install that was cut. None when nothing is
// installed, or when the component is not one plain directory name.
std::optional<std::filesystem::path> find_runtime_java(const std::filesystem::path& root,
                                                       std::string_view component);

// The executable of the runtime named `component`, below <data>/minecraft: found on disk without
// a request when it is installed, otherwise installed from Mojang's runtime index first, showing
// the reading of the index and the downloads through the reporter within its current stage. An
// install starts from nothing (whatever an earlier one left of that runtime is removed) and ends by
// writing the version marker, empty when the runtime version has no name.
AppResult<std::filesystem::path> install_java_runtime(const std::filesystem::path& data_dir,
                                                      std::string_view component, ProgressReporter& reporter);

// Writes the runtime version's name, without a line end, over the marker; its directory is made
// when missing.
AppResult<void> write_version_marker(const std::filesystem::path& marker, std::string_view name);

// The executable, or the Install error of a runtime installed without one.
AppResult<std::filesystem::path> require_runtime_java(std::optional<std::filesystem::path> java);

}  // namespace launcher
