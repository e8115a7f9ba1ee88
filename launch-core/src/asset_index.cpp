/*
 * Builds the downloads for a version's assets, all under <root>/assets. asset_index_task gives the
 * download of the index file. read_asset_index then parses that file. asset_object_tasks turns
 * each object of the parsed index into a download from the resources host into a folder keyed by
 * hash prefix. Every target path goes through contained_path, so an id or a hash that would leave
 * its directory fails the whole call instead of yielding a path.
 */
#include "asset_index.hpp"

#include <fmt/format.h>

#include "contained_path.hpp"
#include "io/read_text_file.hpp"
#include "service_endpoints.hpp"

namespace launch_core {
namespace {

// The first two characters of a hash, or all of it when shorter. Counted in UTF-8 characters so that
// a broken hash never splits one.
std::string_view hash_prefix(std::string_view hash) {
  std::size_t end = 0;
  // Example: for "ab12" the loop stops at end 2. For a hash starting with the two-byte "é", the
  // first pass steps over its continuation byte to end 2, and the second pass takes one more byte,
  // giving three bytes.
  for (int taken = 0; taken < 2 && end < hash.size(); ++taken) {
    ++end;
    while (end < hash.size() && (static_cast<unsigned char>(hash[end]) & 0xC0) == 0x80) ++end;
  }
  return hash.substr(0, end);
}

}  // namespace

CoreResult<std::filesystem::path> asset_index_path(const std::filesystem::path& root, std::string_view id) {
  return contained_path(root / "assets" / "indexes", fmt::format("{}.json", id));
}

CoreResult<std::vector<DownloadTask>> asset_index_task(const VersionJson& version,
                                                       const std::filesystem::path& root) {
  std::vector<DownloadTask> tasks;
  if (!version.assetIndex) return tasks;
  const AssetIndex& index = *version.assetIndex;
  auto path = asset_index_path(root, index.id);
  if (!path) return std::unexpected(std::move(path.error()));
  tasks.push_back({download_check::Sha1{index.sha1}, index.url, std::move(*path),
                   fmt::format("assets index {}", index.id), index.size});
  return tasks;
}

CoreResult<AssetIndexJson> read_asset_index(const std::filesystem::path& path) {
  auto text = read_text_file(path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto index = json::read<AssetIndexJson>(*text);
  if (!index) return core_fail(core_error::Json{std::move(index.error())});
  return std::move(*index);
}

CoreResult<std::vector<DownloadTask>> asset_object_tasks(const AssetIndexJson& index,
                                                         const std::filesystem::path& root) {
  const std::filesystem::path objects = root / "assets" / "objects";
  const std::string& resources = service_endpoints().mojang_resources;
  std::vector<DownloadTask> tasks;
  tasks.reserve(index.objects.size());
  for (const auto& [name, object] : index.objects) {
    const std::string_view prefix = hash_prefix(object.hash);
    // The URL below reuses the same prefix and hash, so the remote layout mirrors the local one. A
    // path that fails returns its error and drops every task built so far.
    auto path = contained_path(objects, fmt::format("{}/{}", prefix, object.hash));
    if (!path) return std::unexpected(std::move(path.error()));
    tasks.push_back({download_check::Sha1{object.hash},
                     fmt::format("{}/{}/{}", resources, prefix, object.hash), std::move(*path),
                     fmt::format("asset {}", name), object.size});
  }
  return tasks;
}

}  // namespace launch_core
