/*
 * Fetches a player's current skin. current_skin_url asks the session server for the public
 * profile, decodes the Base64 "textures" property into a TexturePayload, and keeps the skin URL
 * only when skin_texture_url places it on the texture server. fetch_player_skin filters the uuid
 * before any request, then passes that URL to fetch_cached_image with kSkins. The two hooks of
 * kSkins accept only PNG data, whether it comes from the cache or from a download.
 */
#include "pictures/skins.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "io/http_client.hpp"
#include "pictures/http_get.hpp"
#include "pictures/image_cache.hpp"
#include "pictures/image_type.hpp"
#include "pictures/session_profile.hpp"
#include "service_endpoints.hpp"
#include "text/base64.hpp"

namespace launcher {
namespace {

// 512 KiB, that is 524288 bytes: it is both the cache's download limit and the size above which
// accept_skin_download refuses a body.
constexpr std::size_t kSizeLimit = 512 * 1024;

std::optional<std::string_view> recognise_cached_skin(std::string_view bytes) {
  if (has_png_signature(bytes)) return "image/png";
  return std::nullopt;
}

AppResult<std::string_view> accept_skin_download(const HttpBody& body) {
  // A body over 524288 bytes is refused even when it starts with the PNG signature.
  if (body.size > kSizeLimit || !has_png_signature(body.bytes)) {
    return app_fail(app_error::Format{"le skin téléchargé n'est pas une image PNG valide"});
  }
  return "image/png";
}

constexpr ImageCache kSkins{
    .folder = "skins",
    .extension = ".png",
    .unavailable = "skin indisponible",
    .download_limit = kSizeLimit,
    .recognise_cached = &recognise_cached_skin,
    .accept_download = &accept_skin_download,
};

bool is_ascii_alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The skin URL named by the profile, or why there is none.
AppResult<std::string> current_skin_url(std::string_view player_id) {
  // player_id holds only ASCII letters and digits, so it cannot add path segments or a query to
  // this URL.
  const auto profile_url = fmt::format("{}/session/minecraft/profile/{}",
                                       launch_core::service_endpoints().session_server, player_id);
  auto body = http_get(profile_url, "profil public indisponible", launch_core::kDocumentCeiling);
  if (!body) return app_fail(std::move(body.error()));
  // A body over the document ceiling is refused as a network failure before any JSON is read.
  if (body->oversized) return app_fail(app_error::Network{std::move(*body->oversized)});
  auto profile = launch_core::json::read<SessionProfile>(body->bytes);
  if (!profile) return app_fail(app_error::Network{std::move(profile.error().message)});

  // The first property named "textures" wins; "properties" defaults to empty, so a profile without
  // that key also ends here.
  const auto property = std::ranges::find(profile->properties, "textures", &SessionProperty::name);
  if (property == profile->properties.end()) {
    return app_fail(app_error::Other{"aucune texture sur ce profil"});
  }
  auto decoded = base64_decode(property->value);
  if (!decoded) return app_fail(app_error::Format{fmt::format("textures illisibles ({})", decoded.error())});
  auto payload = launch_core::json::read<TexturePayload>(*decoded);
  if (!payload) return app_fail(std::move(payload.error()));

  const auto& skin = payload->textures.SKIN;
  // A missing SKIN, and a URL with another scheme or host, give the same error.
  auto url = skin_texture_url(skin ? std::optional(skin->url) : std::nullopt);
  if (!url) return app_fail(app_error::Other{"ce compte n'a pas de skin personnalisé"});
  return std::move(*url);
}

}  // namespace

std::optional<std::string> skin_texture_url(std::optional<std::string> url) {
  if (!url) return std::nullopt;
  std::string_view rest = *url;
  if (rest.starts_with("https://")) {
    rest.remove_prefix(8);
  } else if (rest.starts_with("http://")) {
    rest.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // The host and its slash right after the scheme: nothing such as "host.evil" or "host@evil"
  // can pass for the texture server.
  const auto host = launch_core::endpoint_host(launch_core::service_endpoints().textures);
  if (!rest.starts_with(host) || !rest.substr(host.size()).starts_with('/')) return std::nullopt;
  return fmt::format("https://{}", rest);
}

AppResult<std::string> fetch_player_skin(std::filesystem::path data_dir, std::string_view uuid) {
  std::string player_id;
  // Example: "12ab-34cd" becomes "12ab34cd"; a uuid with no letter or digit fails before any
  // request.
  std::ranges::copy_if(uuid, std::back_inserter(player_id), is_ascii_alphanumeric);
  if (player_id.empty()) return app_fail(app_error::Other{"identifiant de joueur invalide"});

  auto skin_url = current_skin_url(player_id);
  if (!skin_url) return app_fail(std::move(skin_url.error()));
  return fetch_cached_image(data_dir, *skin_url, kSkins);
}

}  // namespace launcher
