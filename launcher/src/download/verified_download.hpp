#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_error.hpp"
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
  // The download's place in its batch, shown as the stage's progress.
  std::uint64_t index = 0;
  std::uint64_t count = 0;
};

// Where a download is written before it is checked: the destination with its extension replaced
// by "part" (x.jar gives x.part; a name without one, or whose only dot leads it, gets ".part"
// appended). A destination whose extension already is "part" gets ".part" appended, so that the
// download never overwrites the file it replaces before it is verified.
std::filesystem::path part_path(const std::filesystem::path& destination);

// Whether two hexadecimal digests are the same text, ignoring the case of A to Z.
bool same_hex_digest(std::string_view a, std::string_view b);

// Whether the path's metadata can be read, links followed.
bool path_exists(const std::filesystem::path& path);

// Fetches the URL into the destination through its part_path sibling, hashing while writing and
// showing the amount received through the reporter. The destination is replaced only once the
// download is complete and matches the expected SHA-1: a failure before that leaves it as it was,
// and no failure leaves the sibling behind. Returns the file's SHA-1 in lower case.
AppResult<std::string> download_verified(launch_core::http::Client& client, const DownloadRequest& request,
                                         ProgressReporter& reporter);

}  // namespace launcher
