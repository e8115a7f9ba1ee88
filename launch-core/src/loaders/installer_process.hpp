#pragma once

#include <filesystem>

#include "core_error.hpp"
#include "mod_loader.hpp"

namespace launch_core {

// One client install by a Forge or NeoForge installer jar.
struct InstallerRun {
  std::filesystem::path java;  // the bare "java", found on PATH
  std::filesystem::path installer;
  std::filesystem::path game_directory;
  ModLoader loader;
};

// Runs `java -jar <installer> --installClient <game directory>` with this process's environment,
// working directory and standard streams, and waits for it. Cannot start: Io. Any end but exit
// status 0: InstallerFailed with the exit status, or without one when a signal ended it.
CoreResult<void> run_loader_installer(const InstallerRun& run);

}  // namespace launch_core
