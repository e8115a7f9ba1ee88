#pragma once

#include <expected>
#include <vector>

#include "io/zip/archive_file.hpp"
#include "io/zip/zip_entry.hpp"
#include "io/zip_error.hpp"

namespace launch_core::zip {

// Every entry of the archive's central directory, in directory order. Finds the end record
// (behind a comment of up to 64 KiB) and follows the ZIP64 end record when the archive has one.
std::expected<std::vector<ZipEntry>, ZipError> read_central_directory(const ArchiveFile& file);

}  // namespace launch_core::zip
