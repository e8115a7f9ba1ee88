#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launch_core {

// The name of a new temporary file: ".thornvale-<writer tag>.tmp", hidden, and never given twice
// (see writer_tag). No file that the launcher or a game places can be expected to carry it, since
// it holds a process id, so a file with such a name is always one of ours.
std::string temporary_name();

// Whether the name is one that temporary_name gives: ".thornvale-<digits>-<digits>.tmp".
bool is_temporary_name(std::string_view name);

// The writer tag inside a name that temporary_name gives, none for any other name.
std::optional<std::string_view> temporary_name_writer(std::string_view name);

}  // namespace launch_core
