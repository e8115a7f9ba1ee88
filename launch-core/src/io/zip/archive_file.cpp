/*
 * Holds a read-only descriptor and the file's size as taken at open. It reads at explicit offsets
 * with pread, so readers sharing one ArchiveFile never move a shared file position. A move hands
 * the descriptor over and leaves -1 behind, so only one object ever closes it.
 */
#include "io/zip/archive_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace launch_core::zip {
namespace {

std::error_code last_error() {
  return {errno, std::generic_category()};
}

}  // namespace

std::expected<ArchiveFile, std::error_code> ArchiveFile::open(const std::filesystem::path& path) {
  int fd;
  // Retries an open that a signal interrupted.
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_error());
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    auto ec = last_error();
    ::close(fd);
    return std::unexpected(ec);
  }
  // The size is fixed at this point, so a file that later grows or shrinks is not seen.
  return ArchiveFile(fd, static_cast<std::uint64_t>(info.st_size));
}

ArchiveFile::ArchiveFile(ArchiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ArchiveFile& ArchiveFile::operator=(ArchiveFile&& other) noexcept {
  if (this != &other) {
    // The self-move check keeps this from closing its own descriptor.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::size_t, std::error_code> ArchiveFile::read_at(std::uint64_t offset,
                                                                 std::span<std::byte> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    // Loops over short reads. For example, a 100-byte request answered with 60 bytes and then 40
    // returns 100; a read of 0 means end of file and ends the loop.
    ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace launch_core::zip
