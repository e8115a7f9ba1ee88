#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core_error.hpp"
#include "json/json.hpp"
#include "loaders/loader_request.hpp"

namespace launch_core {

// One entry of the Fabric metadata service's loader list. Only `version` and `stable` are used;
// the rest is read so that a list of another shape is refused.
struct FabricLoaderVersion {
  std::string separator;
  std::int32_t build = 0;
  std::string maven;
  std::string version;
  bool stable = false;
  bool operator==(const FabricLoaderVersion&) const = default;
};

// One entry of the Quilt metadata service's loader list; only `version` is used.
struct QuiltLoaderVersion {
  std::string separator;
  std::int32_t build = 0;
  std::string maven;
  std::string version;
  std::optional<std::unordered_map<std::string, std::string>> hashes;
  std::optional<std::int64_t> file_size;
  bool operator==(const QuiltLoaderVersion&) const = default;
};

// The first stable loader; none is LoaderVersionNotFound {Fabric, "latest stable"}.
CoreResult<FabricLoaderVersion> pick_fabric_loader(std::span<const FabricLoaderVersion> loaders);
// The first loader, stable or not; an empty list is LoaderVersionNotFound {Quilt, "latest"}.
CoreResult<QuiltLoaderVersion> pick_quilt_loader(std::span<const QuiltLoaderVersion> loaders);

// The services' loader lists. Any failure, a reply that is not such a list included, is Network.
CoreResult<std::vector<FabricLoaderVersion>> fetch_fabric_loaders();
CoreResult<std::vector<QuiltLoaderVersion>> fetch_quilt_loaders();

// The loader version to install for Fabric or Quilt: an exact one as given, else the pick from the
// service's list.
CoreResult<std::string> choose_fabric_quilt_loader(ModLoader loader, const LoaderVersion& version);

// Where the Fabric or Quilt service serves the version profile of a loader on a Minecraft version;
// both texts go into the path unescaped.
std::string fabric_quilt_profile_url(ModLoader loader, std::string_view minecraft_version,
                                     std::string_view loader_version);

}  // namespace launch_core

namespace launch_core::json {

template <>
struct Record<FabricLoaderVersion> {
  static constexpr std::string_view name = "FabricLoaderVersion";
  static constexpr auto fields = std::tuple{
      required("separator", &FabricLoaderVersion::separator),
      required("build", &FabricLoaderVersion::build),
      required("maven", &FabricLoaderVersion::maven),
      required("version", &FabricLoaderVersion::version),
      required("stable", &FabricLoaderVersion::stable),
  };
};

template <>
struct Record<QuiltLoaderVersion> {
  static constexpr std::string_view name = "QuiltLoaderVersion";
  static constexpr auto fields = std::tuple{
      required("separator", &QuiltLoaderVersion::separator),
      required("build", &QuiltLoaderVersion::build),
      required("maven", &QuiltLoaderVersion::maven),
      required("version", &QuiltLoaderVersion::version),
      optional("hashes", &QuiltLoaderVersion::hashes),
      optional("file_size", &QuiltLoaderVersion::file_size),
  };
};

}  // namespace launch_core::json
