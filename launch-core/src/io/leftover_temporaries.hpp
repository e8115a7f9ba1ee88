#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace launch_core {

// How far below the directory a sweep looks.
enum class SweepDepth {
  Directory,  // the directory's own entries
  Tree,       // every directory below it too, symbolic links not followed
};

// Removes the regular files whose name `is_leftover` recognises (a symbolic link is neither followed
// nor removed). Failures are ignored, as below.
void remove_leftovers(const std::filesystem::path& directory, SweepDepth depth,
                      const std::function<bool(std::string_view name)>& is_leftover);

// Removes the temporary files (see temporary_name) that a process killed while it replaced a file
// left behind: their names are never given again, so nothing else would ever replace or remove
// them. A sweep must run only where no write of this process or of another launcher is under way,
// since it cannot tell a live writer's file from a dead one's. Failures are ignored: a leftover only
// takes room, and the next sweep tries again.
void remove_leftover_temporaries(const std::filesystem::path& directory, SweepDepth depth);

}  // namespace launch_core
