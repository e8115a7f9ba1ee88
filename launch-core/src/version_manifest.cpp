/*
 * Looks the id up in Mojang's version manifest, then fetches the document at that entry's address.
 * Both requests are made on every call, and nothing is cached.
 */
#include "version_manifest.hpp"

#include <algorithm>

#include "io/fetch.hpp"
#include "service_endpoints.hpp"

namespace launch_core {

CoreResult<VersionJson> fetch_version_json(std::string_view id) {
  auto client = http_client();
  if (!client) return core_fail(client.error());
  auto manifest = fetch_document<VersionManifest>(
      *client, service_endpoints().mojang_meta + "/mc/game/version_manifest_v2.json");
  if (!manifest) return core_fail(std::move(manifest.error()));

  const auto& versions = manifest->versions;
  // The projection compares each entry's id exactly, and the first match wins.
  const auto entry = std::ranges::find(versions, id, &VersionManifestEntry::id);
  if (entry == versions.end()) return core_fail(core_error::InvalidVersionId{std::string(id)});
  // The document is fetched from the manifest's address for that version, not from an address
  // built out of the id.
  return fetch_json(entry->url);
}

}  // namespace launch_core
