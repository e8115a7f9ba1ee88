#pragma once

#include <filesystem>
#include <functional>

namespace launch_core {

// How far below the directory a sweep looks.
enum class SweepDepth {
  Directory,  // the directory's own entries
  Tree,       // every directory below it too, symbolic links not followed
};

// Removes the regular files that `is_leftover` recognises (a symbolic link is neither followed nor
// removed). Failures are ignored, as below.
void remove_leftovers(const std::filesystem::path& directory, SweepDepth depth,
                      const std::function<bool(const std::filesystem::directory_entry&)>& is_leftover);

// Whether the entry is a temporary file (see temporary_name) whose writer is gone (writer_may_run):
// a process killed while it replaced a file left it behind, and since its name is never given again,
// nothing else would ever replace or remove it.
bool is_dead_writers_temporary(const std::filesystem::directory_entry& entry);

// Removes the temporary files of writers that are gone. A live writer's file is passed over, so a
// sweep may run beside writes of this process or of another. Failures are ignored: a leftover only
// takes room, and the next sweep tries again.
void remove_leftover_temporaries(const std::filesystem::path& directory, SweepDepth depth);

}  // namespace launch_core
