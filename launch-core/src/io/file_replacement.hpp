#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/unique_fd.hpp"

namespace launch_core {

// Who may read a file once written.
enum class FileAccess {
  Shared,     // mode 0666 before the umask
  OwnerOnly,  // mode 0600 whatever the umask: the file holds a secret
};

// Whether a replacement waits for the disk before it counts as done.
enum class Flush {
  // The content may still be in memory after the rename, and a power cut may leave the file empty
  // or short: for a file that a digest checks again before it is used, or that is flushed later
  // with many others at once (flush_file_system).
  No,
  // The file is flushed before its rename, and its folder after it, so that the new file survives a
  // power cut once the commit returned.
  Yes,
};

// The new content of a whole file, written beside its destination under a temporary_name and only
// then renamed over the destination, so that a reader finds the old file or the new one, never part
// of one. Dropped before its commit went through, whatever the failure, it removes its own file and
// leaves the destination as it was; a process killed meanwhile leaves it for the next start's sweep
// (remove_leftover_temporaries).
class FileReplacement {
 public:
  explicit FileReplacement(const std::filesystem::path& destination, FileAccess access = FileAccess::Shared,
                           Flush flush = Flush::No);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // Creates the temporary file with the access's mode from the start: a secret's file is never
  // readable by others, not for a moment.
  std::error_code open();
  // Whether the temporary file was created and not yet renamed.
  bool is_open() const { return pending_; }
  std::error_code write(std::string_view data);
  // Flushes what was written to the disk, so that the rename never exposes a file whose content the
  // system still had to write.
  std::error_code sync();
  // Flushes first with Flush::Yes. Reports close's own result, which can carry a late write error.
  std::error_code close();
  // Closes when still open and renames over the destination; with Flush::Yes, then flushes the
  // folder, and a failure of that flush is returned although the file was replaced.
  std::error_code commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  FileAccess access_;
  Flush flush_;
  UniqueFd fd_{-1};
  bool pending_ = false;
};

// Replaces the destination's content with `data` through a FileReplacement with Flush::Yes: once
// this returns, the new file survives a power cut.
std::error_code replace_file(const std::filesystem::path& destination, std::string_view data,
                             FileAccess access = FileAccess::Shared);

// Flushes to the disk whatever was written, by any file, to the file system that holds the directory:
// one call where a flush per file would slow the writing of many (an install of tens of thousands
// of files).
std::error_code flush_file_system(const std::filesystem::path& directory);

}  // namespace launch_core
