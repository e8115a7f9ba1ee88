#pragma once

#include <string>

namespace launch_core {

// A text that no other writer of a temporary file uses: this process's id and a count of the
// calls. Temporary names built on it are never shared between two writers of one destination,
// in this process, in a forked child or in another process.
std::string writer_tag();

}  // namespace launch_core
