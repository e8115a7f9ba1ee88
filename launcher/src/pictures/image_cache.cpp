#include "pictures/image_cache.hpp"

#include <fmt/format.h>

#include "io/file_replacement.hpp"
#include "io/hash.hpp"
#include "io/read_whole_file.hpp"
#include "text/base64.hpp"

namespace launcher {
namespace {

std::string data_url(std::string_view media_type, std::string_view bytes) {
  return fmt::format("data:{};base64,{}", media_type, base64_encode(bytes));
}

}  // namespace

AppResult<std::string> fetch_cached_image(const std::filesystem::path& data_dir, std::string_view url,
                                          const ImageCache& cache) {
  const auto directory = data_dir / "cache" / cache.folder;
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return app_fail(error);

  launch_core::Sha1 url_hash;
  url_hash.update(url);
  const auto file = directory / fmt::format("{}{}", url_hash.hex_digest(), cache.extension);
  // A file larger than any download is no image this cache wrote: it is not read, but replaced.
  if (auto cached = launch_core::read_whole_file(file, cache.download_limit)) {
    if (auto media_type = cache.recognise_cached(*cached)) return data_url(*media_type, *cached);
  }

  auto body = http_get(std::string(url), cache.unavailable, cache.download_limit);
  if (!body) return app_fail(std::move(body.error()));
  auto media_type = cache.accept_download(*body);
  if (!media_type) return app_fail(std::move(media_type.error()));
  // Replaced whole, so that another fetch of the same image never reads a file still being
  // written, and a write that stops part-way (which could still begin like an image and be
  // answered from the cache for ever) leaves nothing.
  if (auto error = launch_core::replace_file(file, body->bytes)) return app_fail(error);
  return data_url(*media_type, body->bytes);
}

}  // namespace launcher
