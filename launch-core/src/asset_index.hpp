#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core_error.hpp"
#include "io/download_task.hpp"
#include "json/json.hpp"
#include "version_json.hpp"

namespace launch_core {

// One asset of an index: stored and fetched under its SHA-1.
struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
  bool operator==(const AssetObject&) const = default;
};

// An asset index document. The map keeps the names in byte order, the order the objects are
// fetched in.
struct AssetIndexJson {
  std::map<std::string, AssetObject> objects;
  bool operator==(const AssetIndexJson&) const = default;
};

// <root>/assets/indexes/<id>.json; UnsafePath when the id would leave that directory.
CoreResult<std::filesystem::path> asset_index_path(const std::filesystem::path& root, std::string_view id);

// The version's asset index download, verified by its SHA-1 and labelled "assets index <id>"; none
// when the version names no index.
CoreResult<std::vector<DownloadTask>> asset_index_task(const VersionJson& version,
                                                       const std::filesystem::path& root);

// Reads an asset index file: Io when it cannot be read as UTF-8 text, Json when it is not a valid
// index.
CoreResult<AssetIndexJson> read_asset_index(const std::filesystem::path& path);

// One download per object, in the index's name order, from the resources host into
// <root>/assets/objects/<first two characters of the hash>/<hash>. UnsafePath when a hash would
// leave that directory, before any task is returned.
CoreResult<std::vector<DownloadTask>> asset_object_tasks(const AssetIndexJson& index,
                                                         const std::filesystem::path& root);

}  // namespace launch_core

namespace launch_core::json {

template <>
struct Record<AssetObject> {
  static constexpr std::string_view name = "AssetObject";
  static constexpr auto fields = std::tuple{
      required("hash", &AssetObject::hash),
      required("size", &AssetObject::size),
  };
};

template <>
struct Record<AssetIndexJson> {
  static constexpr std::string_view name = "AssetIndexJson";
  static constexpr auto fields = std::tuple{
      defaulted("objects", &AssetIndexJson::objects),
  };
};

}  // namespace launch_core::json
