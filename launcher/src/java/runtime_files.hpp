#pragma once

#include <filesystem>

#include "app_error.hpp"
#include "java/runtime_manifest.hpp"
#include "progress.hpp"

namespace launcher {

// Lays a runtime's entries out below `runtime_dir`: its directories first, then every file
// downloaded and checked against its SHA-1 (in path order, shown as the stage's progress, made
// executable when marked so), then its links, each replacing whatever stood at its path. Files
// are fetched again even when identical ones are there. The first failure ends the install and
// leaves what was written so far.
AppResult<void> install_runtime_files(const std::filesystem::path& runtime_dir, const RuntimeFiles& entries,
                                      ProgressReporter& reporter);

}  // namespace launcher
