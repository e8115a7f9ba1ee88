/*
 * Chooses a Fabric or Quilt loader version and builds the URL of its version profile on the
 * matching metadata service. choose_fabric_quilt_loader returns an exact version unchanged;
 * otherwise it fetches the service's loader list with a new HTTP client and hands it to that
 * loader's pick function through picked_version, which passes on the first failure. Fabric's
 * service is addressed under /v2 and Quilt's under /v3.
 */
#include "loaders/fabric_quilt.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "io/fetch.hpp"
#include "service_endpoints.hpp"

namespace launch_core {
namespace {

// The service's base address with its API level, the two services differing only there.
std::string metadata_base(ModLoader loader) {
  const auto& endpoints = service_endpoints();
  if (loader == ModLoader::Quilt) return endpoints.quilt_meta + "/v3";
  return endpoints.fabric_meta + "/v2";
}

template <class T>
CoreResult<std::vector<T>> fetch_list(const std::string& url) {
  // Each call makes its own client; failing to create one is returned as the error.
  auto client = http_client();
  if (!client) return core_fail(client.error());
  return fetch_document<std::vector<T>>(*client, url);
}

// Shared by both loaders: the fetch error is checked first, then the pick's, and only the chosen
// entry's version string is kept.
template <class T>
CoreResult<std::string> picked_version(CoreResult<std::vector<T>> loaders,
                                       CoreResult<T> (*pick)(std::span<const T>)) {
  if (!loaders) return core_fail(loaders.error());
  auto picked = pick(*loaders);
  if (!picked) return core_fail(picked.error());
  return std::move(picked->version);
}

}  // namespace

CoreResult<FabricLoaderVersion> pick_fabric_loader(std::span<const FabricLoaderVersion> loaders) {
  // List order decides: the first entry with stable set wins, whatever the other entries' version
  // numbers.
  auto stable = std::ranges::find_if(loaders, &FabricLoaderVersion::stable);
  if (stable == loaders.end()) {
    return core_fail(core_error::LoaderVersionNotFound{ModLoader::Fabric, "latest stable"});
  }
  return *stable;
}

CoreResult<QuiltLoaderVersion> pick_quilt_loader(std::span<const QuiltLoaderVersion> loaders) {
  // Quilt entries carry no stable flag, so the first entry is taken as it stands.
  if (loaders.empty()) return core_fail(core_error::LoaderVersionNotFound{ModLoader::Quilt, "latest"});
  return loaders.front();
}

CoreResult<std::vector<FabricLoaderVersion>> fetch_fabric_loaders() {
  return fetch_list<FabricLoaderVersion>(metadata_base(ModLoader::Fabric) + "/versions/loader");
}

CoreResult<std::vector<QuiltLoaderVersion>> fetch_quilt_loaders() {
  return fetch_list<QuiltLoaderVersion>(metadata_base(ModLoader::Quilt) + "/versions/loader");
}

CoreResult<std::string> choose_fabric_quilt_loader(ModLoader loader, const LoaderVersion& version) {
  // An exact version needs no network; any other request fetches the service's list.
  if (const auto* exact = std::get_if<loader_version::Exact>(&version)) return exact->version;
  if (loader == ModLoader::Quilt) return picked_version(fetch_quilt_loaders(), &pick_quilt_loader);
  return picked_version(fetch_fabric_loaders(), &pick_fabric_loader);
}

std::string fabric_quilt_profile_url(ModLoader loader, std::string_view minecraft_version,
                                     std::string_view loader_version) {
  // Example: Fabric, "1.20.1", "0.15.0" gives
  // <fabric_meta>/v2/versions/loader/1.20.1/0.15.0/profile/json.
  return fmt::format("{}/versions/loader/{}/{}/profile/json", metadata_base(loader), minecraft_version,
                     loader_version);
}

}  // namespace launch_core
