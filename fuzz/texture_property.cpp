// The "textures" property of a player's public profile, taken as the skin lookup takes it: Base64,
// then a JSON payload, then the skin URL, which is only ever an address on the texture server.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "json/json.hpp"
#include "pictures/session_profile.hpp"
#include "pictures/skins.hpp"
#include "service_endpoints.hpp"
#include "text/base64.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  auto decoded = launcher::base64_decode(value);
  if (!decoded) return 0;
  auto payload = launch_core::json::read<launcher::TexturePayload>(*decoded);
  if (!payload || !payload->textures.SKIN) return 0;
  auto url = launcher::skin_texture_url(payload->textures.SKIN->url);
  if (url && !url->starts_with(launch_core::service_endpoints().textures + "/")) {
    std::fprintf(stderr, "skin URL off the texture server: %s\n", url->c_str());
    std::abort();
  }
  return 0;
}
