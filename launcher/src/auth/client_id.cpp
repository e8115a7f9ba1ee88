/*
 * The manifest's non-blank azureClientId wins. A missing manifest, field or blank value falls back
 * to the build-time identifier.
 */
#include "auth/client_id.hpp"

#include "text/white_space.hpp"

namespace launcher {

std::string choose_client_id(const std::optional<Manifest>& manifest) {
  if (manifest && manifest->auth.azureClientId && !is_blank(*manifest->auth.azureClientId)) {
    return *manifest->auth.azureClientId;
  }
  return THORNVALE_MICROSOFT_CLIENT_ID;
}

}  // namespace launcher
