/*
 * Supplies the sponsored picture through the shared image cache. It refuses URLs that are not
 * HTTPS, and downloads that exceed 2 MiB or are not a PNG, JPEG, GIF or WebP picture.
 */
#include "pictures/ad_image.hpp"

#include <fmt/format.h>

#include "pictures/image_cache.hpp"
#include "pictures/image_type.hpp"

namespace launcher {
namespace {

constexpr std::size_t kSizeLimit = 2 * 1024 * 1024;

AppResult<std::string_view> accept_ad_download(const HttpBody& body) {
  if (body.size > kSizeLimit) {
    // Rounded up: a picture one byte past the limit must not read as the limit itself.
    const auto kib = body.size / 1024 + (body.size % 1024 != 0);
    return app_fail(app_error::Format{
        fmt::format("image trop volumineuse ({} Ko, maximum {} Ko)", kib, kSizeLimit / 1024)});
  }
  if (auto media_type = sniff_image_type(body.bytes)) return *media_type;
  return app_fail(app_error::Format{"le fichier téléchargé n'est pas une image PNG, JPEG, GIF ou WebP"});
}

// The empty extension names each file by the URL hash alone; its type is found again by sniffing
// when it is read back.
constexpr ImageCache kAdImages{
    .folder = "images",
    .extension = "",
    .unavailable = "image indisponible",
    .download_limit = kSizeLimit,
    .recognise_cached = &sniff_image_type,
    .accept_download = &accept_ad_download,
};

}  // namespace

AppResult<std::string> fetch_ad_image(std::filesystem::path data_dir, std::string_view image_url) {
  if (!image_url.starts_with("https://")) {
    return app_fail(app_error::Other{"l'image doit être servie en HTTPS"});
  }
  return fetch_cached_image(data_dir, image_url, kAdImages);
}

}  // namespace launcher
