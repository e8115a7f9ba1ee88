#include "loaders/version_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "io/unique_fd.hpp"

namespace launch_core {
namespace {

bool is_plain_file_name(std::string_view id) {
  return !id.empty() && id != "." && id != ".." &&
         id.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::error_code last_error() {
  return {errno, std::system_category()};
}

std::error_code write_whole_file(const std::filesystem::path& path, std::string_view data) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return last_error();
  while (!data.empty()) {
    const ssize_t written = ::write(fd.get(), data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return fd.close() == 0 ? std::error_code() : last_error();
}

}  // namespace

CoreResult<std::filesystem::path> save_version_file(const std::filesystem::path& root,
                                                    const VersionJson& version, std::string_view context) {
  if (!version.id) return core_fail(core_error::MissingField{std::string(context), "id"});
  const std::string& id = *version.id;
  if (!is_plain_file_name(id)) return core_fail(core_error::InvalidVersionId{id});
  const auto folder = root / "versions" / id;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return io_fail(ec);
  std::string text;
  write_version_json(version, text);
  auto path = folder / (id + ".json");
  if (auto error = write_whole_file(path, text)) return io_fail(error);
  return path;
}

}  // namespace launch_core
