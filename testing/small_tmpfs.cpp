/*
 * Mounts a size-limited tmpfs over a directory so that tests can run out of space or lose write
 * access. fill() uses up the space with a filler file, free() deletes that file, and
 * make_read_only() remounts read-only. The destructor lazily detaches the mount, and only when it
 * succeeded.
 */
#include "testing/small_tmpfs.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace testing {

SmallTmpfs::SmallTmpfs(std::filesystem::path dir, std::size_t bytes) : dir_(std::move(dir)) {
  std::filesystem::create_directories(dir_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_)
    why_not_ = std::string("no tmpfs can be mounted here (") + std::strerror(errno) +
               "); a full disk needs the privilege to mount one";
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

void SmallTmpfs::fill() {
  const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create the filler: " + std::string(std::strerror(errno)));
  // Large pieces first, then single bytes, until even one byte finds no room: a write that only
  // partly fits takes what is left of the last block.
  std::vector<char> piece(1 << 16, 'f');
  // Sizes go 65536, 32768, … 1. Each size is written repeatedly until write returns 0 or -1, so
  // the loop only ends after a one-byte write fails.
  for (std::size_t size = piece.size(); size > 0; size /= 2) {
    while (::write(fd, piece.data(), size) > 0) {
    }
  }
  // errno from the last failed write; only ENOSPC means the file system is truly full.
  const int failure = errno;
  ::close(fd);
  if (failure != ENOSPC)
    throw std::runtime_error("filling stopped early: " + std::string(std::strerror(failure)));
}

void SmallTmpfs::free() {
  std::filesystem::remove(filler());
}

void SmallTmpfs::make_read_only() {
  if (::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
    throw std::runtime_error("cannot mount it again read-only: " + std::string(std::strerror(errno)));
}

}  // namespace testing
