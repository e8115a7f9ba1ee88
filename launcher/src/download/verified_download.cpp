/*
 * Fetches one file over HTTP into a FileReplacement while hashing it, then checks status, size and
 * SHA-1 before it replaces the destination. The head callback decides whether the body is kept and
 * opens the partial file. The chunk callback hashes, writes and reports progress. A failure either
 * callback records is kept in `failure` and wins over the client's own error. Only after close and
 * the digest check does commit put the file in place.
 */
#include "download/verified_download.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "download/url_escape.hpp"
#include "io/body_rules.hpp"
#include "io/file_replacement.hpp"
#include "io/hash.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
namespace http = launch_core::http;

// A folder where a file is expected may be one the game needs (a manifest entry named "mods"):
// it is never removed to make room.
bool is_directory_in_the_way(const fs::path& destination) {
  std::error_code ec;
  // symlink_status does not follow links, so a link to a directory is not counted; when the status
  // cannot be read, the type is none and this is false.
  return fs::is_directory(fs::symlink_status(destination, ec));
}

AppError invalid_size(const DownloadRequest& request, std::string_view allowed, std::string_view seen) {
  return app_error::Install{fmt::format("taille invalide pour {} ({}, {})", request.name, allowed, seen)};
}

AppError too_large(const DownloadRequest& request, const http::OversizedBody& oversized) {
  // With an expected size of 1000 this reads "attendu 1000 octets"; without one it shows the
  // ceiling the client enforced.
  const auto allowed = request.expected_size ? fmt::format("attendu {} octets", *request.expected_size)
                                             : fmt::format("au plus {} octets", oversized.limit);
  const auto seen =
      oversized.announced ? fmt::format("annoncé {}", *oversized.announced) : std::string("reçu davantage");
  return invalid_size(request, allowed, seen);
}

// Mebibytes with one decimal, as the progress line shows them.
std::string mebibytes(std::uint64_t bytes) {
  // For example, 1572864 bytes gives "1.5".
  return fmt::format("{:.1f}", static_cast<double>(bytes) / 1048576.0);
}

std::string received_text(std::uint64_t received, std::uint64_t announced) {
  // An announced size of 0 stands for a missing Content-Length, so only the amount received is
  // shown.
  if (announced > 0) return fmt::format("{} / {} Mo", mebibytes(received), mebibytes(announced));
  return fmt::format("{} Mo", mebibytes(received));
}

}  // namespace

bool same_hex_digest(std::string_view a, std::string_view b) {
  // Only ASCII A to Z are folded, so "AB12" matches "ab12"; digests of different lengths never
  // match.
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, {}, fold, fold);
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  // The status itself is dropped: only whether reading it failed matters, so a dangling link
  // counts as absent.
  static_cast<void>(fs::status(path, ec));
  return !ec;
}

AppResult<std::string> download_verified(http::Client& client, const DownloadRequest& request,
                                         ProgressReporter& reporter) {
  if (is_directory_in_the_way(request.destination)) {
    return app_fail(std::make_error_code(std::errc::is_a_directory));
  }
  if (request.destination.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(request.destination.parent_path(), ec);
    if (ec) return app_fail(ec);
  }

  // Not opened yet: the head callback opens it only for a status whose body is kept, so a refused
  // reply never touches the disk.
  launch_core::FileReplacement partial(request.destination, launch_core::FileAccess::Shared, request.flush);
  launch_core::Sha1 hash;
  std::uint64_t announced = 0;
  std::uint64_t received = 0;
  std::optional<AppError> failure;
  auto done = client.stream(
      {.url = escape_url(request.url), .transfer = http::Transfer::File, .max_body = request.expected_size},
      [&](const http::ResponseHead& head) {
        if (!http::keeps_body_as_file(head.status)) {
          failure = app_error::Network{fmt::format("{} pour {}", head.status, request.url)};
        } else if (auto ec = partial.open()) {
          failure = AppError(ec);
        }
        announced = head.content_length.value_or(0);
        // Returning false stops the stream, and the recorded failure is reported instead of the
        // abort it causes.
        return !failure;
      },
      [&](std::string_view chunk) {
        // The hash is fed chunk by chunk, so the digest covers exactly the bytes written.
        hash.update(chunk);
        if (auto ec = partial.write(chunk)) {
          failure = AppError(ec);
          return false;
        }
        received += chunk.size();
        reporter.report_progress(received_text(received, announced), request.index, request.count);
        return true;
      });
  if (failure) return app_fail(std::move(*failure));
  // An oversized body is reported as a size error naming both limits, before the generic transfer
  // error.
  if (!done && done.error().oversized) return app_fail(too_large(request, *done.error().oversized));
  if (!done) {
    // Once the body flows, a transfer that breaks off or stalls is a failed read of the file being
    // made.
    if (partial.is_open()) return app_fail(http::transfer_error_code(done.error()));
    return app_fail(std::move(done.error()));
  }
  // Checked before close and commit, so a body of the wrong length never replaces the destination.
  if (!http::has_declared_size(request.expected_size, received)) {
    return app_fail(invalid_size(request, fmt::format("attendu {} octets", *request.expected_size),
                                 fmt::format("reçu {}", received)));
  }
  if (auto ec = partial.close()) return app_fail(ec);

  auto digest = hash.hex_digest();
  if (request.expected_sha1 && !same_hex_digest(*request.expected_sha1, digest)) {
    return app_fail(app_error::Install{fmt::format("empreinte invalide pour {} (attendu {}, obtenu {})",
                                                   request.name, *request.expected_sha1, digest)});
  }
  // The rename fails, replacing nothing, should a directory have appeared there meanwhile.
  if (auto ec = partial.commit()) return app_fail(ec);
  return digest;
}

}  // namespace launcher
