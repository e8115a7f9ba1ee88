#pragma once

#include <filesystem>

namespace launcher {

// Removes the temporary files that a launcher killed while it replaced a file left in the data
// directory: beside the stores, and anywhere below "cache" (the images) and "minecraft" (the core's
// downloads and installs, the Java runtimes), together with the stores' temporary files of earlier
// versions, which could hold a second copy of the refresh token. The game's folder "instance" is
// left to the synchronisation, which sweeps each folder before it downloads into it: walking the
// game's saves at every start would cost more than a leftover takes.
//
// It cannot tell a live writer's file from a dead one's, so it runs only where no write of ours is
// under way: once the data directory is claimed (no other launcher runs on it) and before any
// command starts.
void remove_leftover_files(const std::filesystem::path& data_dir);

}  // namespace launcher
