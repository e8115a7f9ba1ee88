#include "io/read_text_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "io/unique_fd.hpp"
#include "utf8.hpp"

namespace launch_core {

CoreResult<std::string> read_text_file(const std::filesystem::path& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return io_fail({errno, std::system_category()});
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return io_fail({errno, std::system_category()});
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (!is_valid_utf8(text)) return io_fail(std::make_error_code(std::errc::illegal_byte_sequence));
  return text;
}

}  // namespace launch_core
