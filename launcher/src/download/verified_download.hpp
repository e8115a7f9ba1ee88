#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_error.hpp"
#include "io/file_replacement.hpp"
#include "io/http_client.hpp"
#include "progress.hpp"

namespace launcher {

// One file to fetch into place, checked against its SHA-1 when one is expected.
struct DownloadRequest {
  std::string url;
  std::filesystem::path destination;
  // Names the file in the checksum error.
  std::string name;
  // Hexadecimal, in either letter case.
  std::optional<std::string> expected_sha1{};
  // The file's size as its source declares it: a body that would outgrow it is refused as it
  // comes, so a misbehaving server cannot fill the disk. Without one, the body is bounded by
  // http::undeclared_file_ceiling().
  std::optional<std::uint64_t> expected_size{};
  // Whether the file is flushed to the disk before it counts as in place. Only a file that a later
  // run checks against its SHA-1, and fetches again should a power cut have left it empty, may do
  // without: a flush per file slows a batch of many.
  launch_core::Flush flush = launch_core::Flush::Yes;
  // The download's place in its batch, shown as the stage's progress.
  std::uint64_t index = 0;
  std::uint64_t count = 0;
};

// Whether two hexadecimal digests are the same text, ignoring the case of A to Z.
bool same_hex_digest(std::string_view a, std::string_view b);

// Whether the path's metadata can be read, links followed.
bool path_exists(const std::filesystem::path& path);

// Fetches the URL (escaped by escape_url) into the destination through a FileReplacement,
// hashing while writing and showing the amount received through the reporter. The destination is
// replaced only once the download is complete, from a final status that keeps a file (200 or 203;
// any other is Network "<status> pour <url>"), of its expected size and matching the expected
// SHA-1: a failure before that leaves it as it was, and no failure leaves the sibling behind. A
// destination that is a directory is never replaced: the download fails with Io before any
// request. The transfer has no bound as a whole, however long the file takes while it keeps moving,
// but one slower than the file-transfer floor (http::file_transfer_floor) fails: with Network while
// no reply has come, with Io once its head is in. Returns the file's SHA-1 in lower case.
AppResult<std::string> download_verified(launch_core::http::Client& client, const DownloadRequest& request,
                                         ProgressReporter& reporter);

}  // namespace launcher
