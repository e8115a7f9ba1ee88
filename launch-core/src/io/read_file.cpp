/*
 * Reads a file whole, in 64 KiB chunks, until end of file, with no size limit and no check of what
 * kind of file it is. An interrupted read is retried; any other error ends the read as Io.
 */
#include "io/read_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/unique_fd.hpp"

namespace launch_core {

CoreResult<std::string> read_file(const std::filesystem::path& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return io_fail({errno, std::system_category()});
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    // A read of 0 is end of file, so an empty file yields an empty string.
    if (got == 0) return content;
    if (got < 0) {
      if (errno == EINTR) continue;
      return io_fail({errno, std::system_category()});
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace launch_core
