#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace launch_core {

// A text that no other writer of a temporary file uses: this process's id and a count of the
// calls. Temporary names built on it are never shared between two writers of one destination,
// in this process, in a forked child or in another process.
std::string writer_tag();

// Whether the text is one that writer_tag gives: "<digits>-<digits>".
bool is_writer_tag(std::string_view text);

// Whether the writer that a writer tag names may still run, `last_write` being the last change of the
// file it writes: its process id is in use, by this process or by one that started before that
// change. An id given again to a later process is so told apart from the writer, which cannot have
// written after its end (within a couple of seconds: the two clocks compared are not exact). When
// the system does not tell, the writer may run.
bool writer_may_run(std::string_view tag, std::filesystem::file_time_type last_write);

}  // namespace launch_core
