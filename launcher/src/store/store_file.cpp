#include "store/store_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "io/unique_fd.hpp"
#include "io/writer_tag.hpp"

namespace launcher {
namespace {

std::unexpected<AppError> os_fail() {
  return app_fail(std::error_code(errno, std::system_category()));
}

AppResult<void> write_whole(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_fail();
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Writes the temporary file whole and on disk. An account file must never be readable by
// others, not even while it is being written or before a later chmod: the secret's file is
// 0600 from its first byte on, including when a sibling left by an earlier failure is reused
// (a process id comes back).
AppResult<void> write_temporary(const std::filesystem::path& tmp, std::string_view text, StoreAccess access) {
  const mode_t mode = access == StoreAccess::OwnerOnly ? 0600 : 0666;
  launch_core::UniqueFd file(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!file.valid()) return os_fail();
  if (access == StoreAccess::OwnerOnly && ::fchmod(file.get(), 0600) != 0) return os_fail();
  if (auto written = write_whole(file.get(), text); !written) return written;
  // Without the flush a crash soon after the rename can leave an empty store on disk, and a
  // rotated refresh token would be lost with it.
  if (::fsync(file.get()) != 0) return os_fail();
  if (file.close() != 0) return os_fail();
  return {};
}

}  // namespace

std::filesystem::path temporary_sibling(const std::filesystem::path& file) {
  // Writers in this process, in a forked child and in another launcher on the same directory
  // each get their own name: a shared one let a writer rename a file that another had just
  // emptied, or fail because the other had already renamed it away.
  auto tmp = file;
  tmp.replace_extension(launch_core::writer_tag() + ".tmp");
  return tmp;
}

AppResult<void> write_store_text(const std::filesystem::path& file, std::string_view text,
                                 StoreAccess access) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return app_fail(ec);
  const auto tmp = temporary_sibling(file);
  if (auto written = write_temporary(tmp, text, access); !written) return written;
  if (std::rename(tmp.c_str(), file.c_str()) != 0) return os_fail();
  return {};
}

}  // namespace launcher
