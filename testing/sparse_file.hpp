#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace testing {

// Writes `head` to `path` and stretches the file to `size` bytes with a hole: it reads as the head
// and then NUL bytes, as a crash can leave a file, yet takes no room on the disk. Throws when the
// file cannot be made.
void write_sparse_file(const std::filesystem::path& path, std::string_view head, std::uint64_t size);

}  // namespace testing
