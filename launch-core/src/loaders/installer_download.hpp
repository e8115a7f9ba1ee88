#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core_error.hpp"

namespace launch_core {

// Brings <root>/versions/.installers/<name>-<version>-installer.jar into place from `url` unless a
// file that opens as a ZIP archive is already there, which is used as it is; any other file there
// is replaced by a new download. Reports no event. Returns the jar's path. A version that would
// not make a plain file name (it holds "/") is InvalidVersionId.
CoreResult<std::filesystem::path> download_loader_installer(const std::filesystem::path& root,
                                                            std::string_view name, std::string_view version,
                                                            const std::string& url);

}  // namespace launch_core
