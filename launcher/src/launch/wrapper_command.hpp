#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The words of a user's wrapper command, read the way a shell reads a simple command line: Unicode
// white space separates words; single quotes keep everything up to the next single quote; double
// quotes keep everything up to the next double quote except that a backslash still escapes the
// character after it; outside single quotes a backslash makes the next character ordinary. A pair
// of quotes with nothing between them is an empty word. Nothing is an error: an unclosed quote
// runs to the end of the text and a trailing lone backslash is dropped.
std::vector<std::string> split_wrapper_command(std::string_view text);

}  // namespace launcher
