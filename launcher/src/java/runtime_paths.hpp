#pragma once

#include <filesystem>
#include <string_view>

#include "app_error.hpp"

namespace launcher {

// Whether a component name from a version file is one plain directory name, the only kind that
// can be joined below root/"runtime" without leading somewhere else.
bool is_runtime_component(std::string_view component);

// root/"runtime"/component/platform/component, where a runtime's files live.
std::filesystem::path runtime_directory(const std::filesystem::path& root, std::string_view component,
                                        std::string_view platform);

// root/"runtime"/component/platform/".version", naming the runtime version installed there.
std::filesystem::path version_marker_path(const std::filesystem::path& root, std::string_view component,
                                          std::string_view platform);

// A path of the runtime manifest joined below the runtime directory, or an Install error when it
// is blank, absolute, climbs with "..", or does not lead strictly below the directory.
AppResult<std::filesystem::path> runtime_file_path(const std::filesystem::path& runtime_dir,
                                                   std::string_view relative);

// Refuses, with an Install error, a link at `relative` (accepted by runtime_file_path) whose
// `target` would lead out of the runtime directory when followed: a target that is empty or
// absolute, climbs above the directory, climbs after naming anything (a name may itself be a link,
// so only leading ".." levels can be counted from the text), or a link placed below another link.
AppResult<void> check_runtime_link(const std::filesystem::path& runtime_dir, std::string_view relative,
                                   std::string_view target);

}  // namespace launcher
