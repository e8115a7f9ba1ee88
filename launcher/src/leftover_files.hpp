#pragma once

#include <filesystem>

namespace launcher {

// Removes the temporary files that a launcher killed while it replaced a file left in the data
// directory: beside the stores, and anywhere below "cache" (the images), "minecraft" (the core's
// downloads and installs, the Java runtimes) and "instance" (the synchronised mods and files, in
// whatever folder the manifest of the day named), together with the stores' temporary files of
// earlier versions, which could hold a second copy of the refresh token.
//
// The files of writers that still run are passed over, this process's own included, so it may run
// at any time beside the launcher's commands, a running game or a stopped launcher that a guard
// failed to see.
void remove_leftover_files(const std::filesystem::path& data_dir);

}  // namespace launcher
