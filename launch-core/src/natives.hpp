#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "core_error.hpp"

namespace launch_core {

// Unpacks a native-library jar into `target_dir`, in archive order. Entries under "META-INF/" or
// under any of the `exclude` prefixes (a library's extract "exclude" list) are skipped. A name that
// is absolute or has a ".." level fails the whole extraction with UnsafePath; a name holding a NUL
// character is skipped. Files are created with the default permissions and existing ones are
// replaced whole (see FileReplacement); nothing else is taken from the archive (no modes, times or
// links).
CoreResult<void> extract_natives(const std::filesystem::path& jar, const std::filesystem::path& target_dir,
                                 std::span<const std::string> exclude);

}  // namespace launch_core
