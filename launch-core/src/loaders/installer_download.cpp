#include "loaders/installer_download.hpp"

#include <fmt/format.h>

#include <array>

#include "io/download_all.hpp"
#include "io/zip/zip_archive.hpp"

namespace launch_core {
namespace {

// A jar kept from an earlier install is reused only when it opens as a ZIP archive: an error page
// served with status 200 or a cut file would otherwise fail every later install, so such a file is
// removed and fetched again.
CoreResult<void> drop_unless_whole_archive(const std::filesystem::path& jar) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(jar, ec) || zip::ZipArchive::open(jar)) return {};
  std::filesystem::remove(jar, ec);
  if (ec) return io_fail(ec);
  return {};
}

}  // namespace

CoreResult<std::filesystem::path> download_loader_installer(const std::filesystem::path& root,
                                                            std::string_view name, std::string_view version,
                                                            const std::string& url) {
  // The version may come from a repository's metadata; it must not lead the file out of its folder.
  if (version.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return core_fail(core_error::InvalidVersionId{std::string(version)});
  }
  auto path = root / "versions" / ".installers" / fmt::format("{}-{}-installer.jar", name, version);
  if (auto whole = drop_unless_whole_archive(path); !whole) return core_fail(std::move(whole.error()));
  const std::array tasks{
      DownloadTask{download_check::IfMissing{}, url, path, fmt::format("{} installer {}", name, version)}};
  if (auto done = download_all(tasks, ignore_install_event); !done) return core_fail(done.error());
  return path;
}

}  // namespace launch_core
