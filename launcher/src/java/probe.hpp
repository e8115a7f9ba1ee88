#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace launcher {

// "java" when the system's own Java runs: the bare name, looked up through the PATH this process
// has now, started with "-version" and empty input, exits with status 0. Its output is read and
// discarded, never examined. None when it cannot start, its output cannot be read, or it ends
// any other way. A Java that has not ended within java_probe_timeout() does not answer: it is
// killed with whatever it started, and reaped, so that a hung one holds neither the play run nor
// a process of its own behind.
std::optional<std::string> probe_java();

// How long a probe may take from its start to its end: 15 s, which a working Java, even cold on a
// slow disk, stays well under.
std::chrono::milliseconds java_probe_timeout();

// For tests only, so that a test of a Java that never answers need not wait for the real bound:
// the bound of every probe started from now on.
void set_java_probe_timeout_for_tests(std::chrono::milliseconds timeout);

}  // namespace launcher
