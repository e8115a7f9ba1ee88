#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/partial_file.hpp"

namespace launch_core {

// The new content of a whole file, written beside its destination under a name that no other
// writer uses (this process's id and a counter), flushed to the disk and only then renamed over
// the destination. A reader, or the next start after a crash or a full disk, finds the old file
// or the new one, never part of one. Dropped before commit, it removes its own file and leaves the
// destination as it was.
class FileReplacement {
 public:
  explicit FileReplacement(const std::filesystem::path& destination);

  // Creates the temporary file (mode 0666 before the umask).
  std::error_code open();
  std::error_code write(std::string_view data);
  // Flushes, closes and renames over the destination.
  std::error_code commit();

 private:
  std::filesystem::path destination_;
  PartialFile partial_;
};

// Replaces the destination's content with `data` through a FileReplacement.
std::error_code replace_file(const std::filesystem::path& destination, std::string_view data);

}  // namespace launch_core
