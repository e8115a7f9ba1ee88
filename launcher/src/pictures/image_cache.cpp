#include "pictures/image_cache.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>

#include "io/file_replacement.hpp"
#include "io/hash.hpp"
#include "io/unique_fd.hpp"
#include "text/base64.hpp"

namespace launcher {
namespace {

using launch_core::UniqueFd;

// The whole file, or none when it cannot be opened or read.
std::optional<std::string> read_cache_file(const std::filesystem::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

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
  if (auto cached = read_cache_file(file)) {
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
