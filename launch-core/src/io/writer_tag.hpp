#pragma once

#include <string>
#include <string_view>

namespace launch_core {

// A text that no other writer of a temporary file uses: this process's id and a count of the
// calls. Temporary names built on it are never shared between two writers of one destination,
// in this process, in a forked child or in another process.
std::string writer_tag();

// Whether the text is one that writer_tag gives: "<digits>-<digits>".
bool is_writer_tag(std::string_view text);

}  // namespace launch_core
