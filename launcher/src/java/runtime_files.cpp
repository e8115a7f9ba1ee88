/*
 * Lays a runtime manifest's entries out on disk. install_runtime_files sorts them by type, creates
 * every directory, downloads every file through one HTTP client, then creates the links. Each
 * relative path goes through runtime_file_path before anything is written, and each link also goes
 * through check_runtime_link. split_by_type drops entries of any other type. A failure stops the
 * sequence at that entry and is returned unchanged.
 */
#include "java/runtime_files.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app_http_client.hpp"
#include "download/verified_download.hpp"
#include "java/runtime_paths.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

using Entry = RuntimeFiles::value_type;

// Pointers into the caller's map, which must outlive this split; each list keeps the map's key
// order.
struct EntriesByType {
  std::vector<const Entry*> directories;
  std::vector<const Entry*> files;
  std::vector<const Entry*> links;
};

// The map keeps its keys in byte order, so the files come out sorted by path.
EntriesByType split_by_type(const RuntimeFiles& entries) {
  EntriesByType split;
  for (const Entry& entry : entries) {
    const std::string& type = entry.second.type;
    if (type == "directory") split.directories.push_back(&entry);
    if (type == "file") split.files.push_back(&entry);
    if (type == "link") split.links.push_back(&entry);
  }
  return split;
}

// The "raw" download of a file, when it has one.
const DownloadReference* raw_download(const FileEntry& file) {
  // A missing downloads map and a missing "raw" key both give null, which download_file turns into
  // an Install error naming the path.
  if (!file.downloads) return nullptr;
  const auto raw = file.downloads->find("raw");
  return raw == file.downloads->end() ? nullptr : &raw->second;
}

AppResult<void> make_directory(const fs::path& runtime_dir, const Entry& entry) {
  auto path = runtime_file_path(runtime_dir, entry.first);
  if (!path) return app_fail(std::move(path.error()));
  std::error_code ec;
  fs::create_directories(*path, ec);
  if (ec) return app_fail(ec);
  return {};
}

AppResult<void> download_file(launch_core::http::Client& client, const fs::path& runtime_dir,
                              const Entry& entry, std::uint64_t index, std::uint64_t count,
                              ProgressReporter& reporter) {
  const auto& [relative, file] = entry;
  auto path = runtime_file_path(runtime_dir, relative);
  if (!path) return app_fail(std::move(path.error()));
  const DownloadReference* raw = raw_download(file);
  if (!raw) return app_fail(app_error::Install{fmt::format("aucune source pour {}", relative)});
  const DownloadRequest request{
      .url = raw->url,
      .destination = *path,
      .name = "runtime Java",
      .expected_sha1 = raw->sha1,
      .expected_size = raw->size,
      // Not flushed one by one: all of the runtime reaches the disk at once before its marker does.
      .flush = launch_core::Flush::No,
      .index = index,
      .count = count,
  };
  if (auto digest = download_verified(client, request, reporter); !digest) {
    return app_fail(std::move(digest.error()));
  }
  // The bits are added to whatever mode the download left, giving at least rwxr-xr-x; a file not
  // marked executable keeps its mode.
  if (file.executable) {
    std::error_code ec;
    using fs::perms;
    fs::permissions(
        *path,
        perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
        fs::perm_options::add, ec);
    if (ec) return app_fail(ec);
  }
  return {};
}

AppResult<void> make_link(const fs::path& runtime_dir, const Entry& entry) {
  const auto& [relative, link] = entry;
  auto path = runtime_file_path(runtime_dir, relative);
  if (!path) return app_fail(std::move(path.error()));
  if (auto safe = check_runtime_link(runtime_dir, relative, *link.target); !safe) {
    return app_fail(std::move(safe.error()));
  }
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return app_fail(ec);
  // symlink_status does not follow links, so a dangling link already at the path is found and
  // removed too. A removal error is ignored, and any obstacle left behind makes create_symlink
  // fail.
  if (fs::exists(fs::symlink_status(*path, ec))) {
    std::error_code ignored;
    fs::remove(*path, ignored);
  }
  fs::create_symlink(*link.target, *path, ec);
  if (ec) return app_fail(ec);
  return {};
}

}  // namespace

AppResult<void> install_runtime_files(const fs::path& runtime_dir, const RuntimeFiles& entries,
                                      ProgressReporter& reporter) {
  const auto split = split_by_type(entries);
  for (const Entry* directory : split.directories) {
    if (auto made = make_directory(runtime_dir, *directory); !made) return made;
  }

  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));
  // Each file's position and the total go to the reporter, so with 3 files it sees indexes 0, 1
  // and 2 of 3.
  const std::uint64_t count = split.files.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    if (auto fetched = download_file(*client, runtime_dir, *split.files[i], i, count, reporter); !fetched) {
      return fetched;
    }
  }

  // Links come last and in path order. Because below_a_link inspects the disk, a link whose parent
  // directories include a link made earlier in this loop is refused.
  for (const Entry* link : split.links) {
    // A link entry without a target is skipped, not refused.
    if (!link->second.target) continue;
    if (auto made = make_link(runtime_dir, *link); !made) return made;
  }
  return {};
}

}  // namespace launcher
