#pragma once

// The readers under test take files, not memory: each input is written to one file per process.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace fuzz {

// A folder of this process's own below the system's temporary folder, made on first use and
// removed when the process exits.
inline const std::filesystem::path& scratch_root() {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("thornvale-fuzz-" + std::to_string(::getpid()));
    // A folder left by an earlier process of the same number would hold names the checks refuse.
    Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

// Replaces `path` with `bytes`.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::perror("writing the scratch file");
    std::abort();
  }
}

}  // namespace fuzz
