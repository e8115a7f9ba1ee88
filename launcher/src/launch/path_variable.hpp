#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

// The PATH value with `directory` in front of every element of `current` (an empty value is one
// empty element), or none when the directory holds ':', which no PATH element can.
std::optional<std::string> path_with_directory_first(const std::filesystem::path& directory,
                                                     std::string_view current);

// Puts the directory of `java_executable` in front of this process's PATH, for good: the Forge and
// NeoForge installers are started as the bare "java", so the Java chosen for them must be found
// first, and every process started later inherits it. A path without a parent changes nothing.
void prepend_to_path(const std::filesystem::path& java_executable);

}  // namespace launcher
