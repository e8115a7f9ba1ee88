#pragma once

// download/: verified downloads and the synchronisation of the manifest's mods and files.

#include <filesystem>
#include <string>

#include "app_error.hpp"
#include "manifest/manifest.hpp"
#include "progress.hpp"
#include "store/install_state_record.hpp"

namespace launcher {

// Where a manifest entry is downloaded from: its own URL when it has a non-empty one, used as
// written; otherwise the launcher directory of the distribution server followed by its path
// without leading "/". Nothing is escaped here: the download escapes what a URL cannot hold when
// it sends the request, and the file keeps the path's own name.
std::string remote_url(const RemoteFile& entry);

// Makes <data>/instance hold every mod and file the manifest lists: downloads what is missing or
// differs (honouring each entry's overwrite policy), removes mod archives the manifest no longer
// lists, records what it manages as the state's managedFiles, saves the state (unless a repair
// came meanwhile, see RunInstallState::save) and logs a summary. Every path is checked before
// anything is fetched. The first failure ends the run, leaving the files placed so far and
// state.json as they were.
AppResult<void> sync_game_files(const Manifest& manifest, RunInstallState& state,
                                const std::filesystem::path& data_dir, ProgressReporter& reporter);

}  // namespace launcher
