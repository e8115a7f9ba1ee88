#include "io/read_whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/unique_fd.hpp"

namespace launch_core {

CoreResult<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t ceiling) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return io_fail({errno, std::system_category()});
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return io_fail({errno, std::system_category()});
  const auto too_large = [] { return io_fail(std::make_error_code(std::errc::file_too_large)); };
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  if (size > ceiling) return too_large();
  std::string text;
  text.reserve(size);
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return io_fail({errno, std::system_category()});
    }
    if (text.size() + static_cast<std::uint64_t>(got) > ceiling) return too_large();
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace launch_core
