#pragma once

// pictures/: player skins, the sponsored image, their on-disk cache and image type sniffing.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_error.hpp"
#include "pictures/http_get.hpp"

namespace launcher {

// One cache of downloaded images, the directory <data>/cache/<folder>. Each file is named with the
// lower-case hexadecimal SHA-1 of the image's URL text followed by `extension`, and holds the
// bytes exactly as downloaded. Files are never refreshed or removed: a changed image comes with a
// new URL.
struct ImageCache {
  std::string_view folder;
  std::string_view extension;
  // The text of a download answered with a status outside 200 to 299, before the bare status.
  std::string_view unavailable;
  // The most bytes of a download worth reading; a longer one is not read further and is refused
  // by `accept_download`. A longer cache file is not read either.
  std::size_t download_limit;
  // The media type of bytes found in the cache, or none to download the image again.
  std::optional<std::string_view> (*recognise_cached)(std::string_view bytes);
  // The media type of a downloaded body, or why it is refused (then nothing is written).
  AppResult<std::string_view> (*accept_download)(const HttpBody& body);
};

// The image at `url` as the text "data:{media type};base64,{bytes}", from the cache when its file
// is recognised, else downloaded once with a new launcher client, checked and written to the
// cache first. The directory is made with its parents when missing; directory and file failures
// are Io. A failed download or check leaves the cache as it was.
AppResult<std::string> fetch_cached_image(const std::filesystem::path& data_dir, std::string_view url,
                                          const ImageCache& cache);

}  // namespace launcher
