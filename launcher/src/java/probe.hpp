#pragma once

#include <optional>
#include <string>

namespace launcher {

// "java" when the system's own Java runs: the bare name, looked up through the PATH this process
// has now, started with "-version" and empty input, exits with status 0. Its output is read and
// discarded, never examined. None when it cannot start, its output cannot be read, or it ends
// any other way.
std::optional<std::string> probe_java();

}  // namespace launcher
