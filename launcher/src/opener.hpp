#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_error.hpp"

namespace launcher {

// The system's opener programs of the running platform, in the order they are tried; each
// receives the target as its only argument.
std::span<const std::string> system_openers();

// Shows a web link ("https://" or "http://", compared case-sensitively) in the user's browser.
// Any other link is refused with Other "lien non autorisé" and nothing is run.
AppResult<void> open_link(std::string_view link, std::span<const std::string> openers = system_openers());

// Shows a directory in the file manager. Only an absolute path naming an existing directory is
// handed over (Other "dossier non autorisé" otherwise): the opener would run a file with its
// default application.
AppResult<void> open_folder(const std::filesystem::path& directory,
                            std::span<const std::string> openers = system_openers());

// Runs each opener in turn with the target (never through a shell), its standard streams on the
// null device and its environment cleaned by opener_environment. An opener that exits with 0
// within 1.2 s, or is still running then, has done its job; it is left to run. When every one
// fails: Other "{failure_message}. Essais : {reports}", each report "{program} : {why}", joined
// by " ; ".
AppResult<void> open_with_system(std::string_view target, std::string_view failure_message,
                                 std::span<const std::string> openers = system_openers());

// The environment ("NAME=value" entries) an opener gets from the launcher's: each library or
// plug-in search variable the launcher has (LD_LIBRARY_PATH, LD_PRELOAD, GTK_PATH, ...) takes the
// value of its companion "<NAME>_ORIG" when that is set and not empty, and is removed otherwise,
// so that the desktop's programs do not load what was meant for the launcher alone.
std::vector<std::string> opener_environment(std::vector<std::string> environment);

}  // namespace launcher
