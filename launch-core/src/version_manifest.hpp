#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core_error.hpp"
#include "json/json.hpp"
#include "version_json.hpp"

namespace launch_core {

// Mojang's list of every published version, with the address of each version's document. Only
// the keys below are read; the others are skipped.
struct VersionManifestEntry {
  std::string id;
  std::string url;
  bool operator==(const VersionManifestEntry&) const = default;
};

struct VersionManifest {
  std::vector<VersionManifestEntry> versions;
  bool operator==(const VersionManifest&) const = default;
};

// The document of the version whose id is exactly `id` (the manifest's first such entry), from
// Mojang's launcher-metadata host. InvalidVersionId when the manifest does not list it; Network for
// any failure of either request, a document that does not read included. Nothing is written.
CoreResult<VersionJson> fetch_version_json(std::string_view id);

}  // namespace launch_core

namespace launch_core::json {

template <>
struct Record<VersionManifestEntry> {
  static constexpr std::string_view name = "VersionManifestEntry";
  static constexpr auto fields = std::tuple{
      required("id", &VersionManifestEntry::id),
      required("url", &VersionManifestEntry::url),
  };
};

template <>
struct Record<VersionManifest> {
  static constexpr std::string_view name = "VersionManifest";
  static constexpr auto fields = std::tuple{
      required("versions", &VersionManifest::versions),
  };
};

}  // namespace launch_core::json
