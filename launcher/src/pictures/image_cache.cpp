#include "pictures/image_cache.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "io/hash.hpp"
#include "io/unique_fd.hpp"
#include "store/store_file.hpp"
#include "text/base64.hpp"

namespace launcher {
namespace {

using launch_core::UniqueFd;

std::error_code last_error() {
  return {errno, std::system_category()};
}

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

// Written to a sibling of its own and renamed into place, so that another fetch of the same image
// (in this launcher or in another process) never reads a file that is still being written. A
// file that stopped part-way could still begin like an image and be answered from the cache for
// ever, so what was written is removed.
AppResult<void> write_cache_file(const std::filesystem::path& file, std::string_view bytes) {
  const auto tmp = temporary_sibling(file);
  UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) return app_fail(last_error());
  const auto fail = [&tmp] {
    const auto error = last_error();
    ::unlink(tmp.c_str());
    return app_fail(error);
  };
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  if (fd.close() != 0) return fail();
  if (std::rename(tmp.c_str(), file.c_str()) != 0) return fail();
  return {};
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
  if (auto written = write_cache_file(file, body->bytes); !written) {
    return app_fail(std::move(written.error()));
  }
  return data_url(*media_type, body->bytes);
}

}  // namespace launcher
