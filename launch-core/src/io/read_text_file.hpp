#pragma once

#include <filesystem>
#include <string>

#include "core_error.hpp"

namespace launch_core {

// The whole content of a text file: a document, so no larger than kDocumentCeiling, as one from a
// server. Io when it cannot be opened or read, when it is larger (std::errc::file_too_large, see
// read_whole_file) and when it is not valid UTF-8 (std::errc::illegal_byte_sequence).
CoreResult<std::string> read_text_file(const std::filesystem::path& path);

}  // namespace launch_core
