#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <system_error>

namespace launch_core::zip {

// A file opened read-only for positioned reads, so that several entry readers can share it
// without sharing a file position.
class ArchiveFile {
 public:
  static std::expected<ArchiveFile, std::error_code> open(const std::filesystem::path& path);

  ArchiveFile(ArchiveFile&& other) noexcept;
  ArchiveFile& operator=(ArchiveFile&& other) noexcept;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile();

  std::uint64_t size() const { return size_; }

  // Fills `buffer` from `offset` on; fewer bytes only when the file ends first.
  std::expected<std::size_t, std::error_code> read_at(std::uint64_t offset,
                                                      std::span<std::byte> buffer) const;

 private:
  ArchiveFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace launch_core::zip
