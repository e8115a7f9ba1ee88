#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/unique_fd.hpp"

namespace launch_core {

// A download on its way to its destination, written to a sibling path. Removed when dropped unless
// it was moved into place, so no failure, early return or exception leaves a partial file behind.
class PartialFile {
 public:
  explicit PartialFile(std::filesystem::path path);
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  ~PartialFile();

  // Creates the file, or empties the one left there (mode 0666 before the umask).
  std::error_code open();
  bool is_open() const { return pending_; }
  std::error_code write(std::string_view data);
  // Flushes what was written to the disk, so that a rename after it never exposes a file whose
  // content the system still had to write.
  std::error_code sync();
  // Reports close's own result, which can carry a late write error.
  std::error_code close();
  // Renames the file over the destination; from then on it is no longer removed.
  std::error_code move_to(const std::filesystem::path& destination);

 private:
  std::filesystem::path path_;
  UniqueFd fd_{-1};
  bool pending_ = false;
};

}  // namespace launch_core
