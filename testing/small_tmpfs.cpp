#include "testing/small_tmpfs.hpp"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testing {

SmallTmpfs::SmallTmpfs(std::size_t bytes) : path_(scratch_ / "disk") {
  std::filesystem::create_directory(path_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_) why_not_ = std::string("cannot mount a small tmpfs (") + std::strerror(errno) + ")";
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

}  // namespace testing
