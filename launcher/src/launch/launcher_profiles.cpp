#include "launch/launcher_profiles.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "io/unique_fd.hpp"

namespace launcher {

namespace fs = std::filesystem;

namespace {

std::unexpected<AppError> os_fail() {
  return app_fail(std::error_code(errno, std::system_category()));
}

}  // namespace

AppResult<void> ensure_launcher_profiles(const fs::path& root) {
  const fs::path file = root / "launcher_profiles.json";
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) return {};
  fs::create_directories(root, ec);
  if (ec) return app_fail(ec);
  launch_core::UniqueFd out(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out.valid()) return os_fail();
  std::string_view rest = launcher_profiles_body;
  while (!rest.empty()) {
    const ssize_t written = ::write(out.get(), rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_fail();
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (out.close() != 0) return os_fail();
  return {};
}

}  // namespace launcher
