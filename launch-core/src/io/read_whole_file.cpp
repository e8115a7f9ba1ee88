#include "io/read_whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "io/unique_fd.hpp"

namespace launch_core {
namespace {

class FileKindCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file kind"; }
  std::string message(int) const override { return "not a regular file"; }
};

}  // namespace

std::error_code not_a_regular_file() {
  static const FileKindCategory category;
  return {1, category};
}

CoreResult<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t ceiling) {
  // Without O_NONBLOCK the open itself would wait for ever on a pipe that nobody writes, before
  // fstat could tell what it is; on a regular file the flag changes nothing.
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid()) return io_fail({errno, std::system_category()});
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return io_fail({errno, std::system_category()});
  // A directory keeps the system's own error, the one its read would give, which callers know.
  if (S_ISDIR(info.st_mode)) return io_fail(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(info.st_mode)) return io_fail(not_a_regular_file());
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
