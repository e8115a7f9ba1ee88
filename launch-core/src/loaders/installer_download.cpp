#include "loaders/installer_download.hpp"

#include <fmt/format.h>

#include <array>

#include "io/download_all.hpp"

namespace launch_core {

CoreResult<std::filesystem::path> download_loader_installer(const std::filesystem::path& root,
                                                            std::string_view name, std::string_view version,
                                                            const std::string& url) {
  // The version may come from a repository's metadata; it must not lead the file out of its folder.
  if (version.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return core_fail(core_error::InvalidVersionId{std::string(version)});
  }
  auto path = root / "versions" / ".installers" / fmt::format("{}-{}-installer.jar", name, version);
  const std::array tasks{
      DownloadTask{download_check::IfMissing{}, url, path, fmt::format("{} installer {}", name, version)}};
  if (auto done = download_all(tasks, ignore_install_event); !done) return core_fail(done.error());
  return path;
}

}  // namespace launch_core
