#pragma once

#include <span>

#include "core_error.hpp"
#include "io/download_task.hpp"
#include "io/install_event.hpp"

namespace launch_core {

// Brings every task's file into place, one after another on this thread with one client, and
// reports one or two events per task in task order. The first failure ends the run. A download is
// written through a FileReplacement and renamed over the destination only once it is complete, from
// a final status that keeps a file (200 or 203), of the task's size when it declares one and, for a
// SHA-1 check, verified, so a failed run never leaves a partial or unverified file behind. An
// IfMissing file, which no later run checks, is flushed to the disk before it counts as in place.
CoreResult<void> download_all(std::span<const DownloadTask> tasks, const InstallCallback& callback);

}  // namespace launch_core
