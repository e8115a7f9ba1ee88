#pragma once

#include "shell/invocation.hpp"

namespace launcher {

// "repair" (InstallStateRecord::repair): the next play run installs and synchronises everything
// again; nothing is deleted from disk.
void handle_repair(shell::Invocation invocation);

}  // namespace launcher
