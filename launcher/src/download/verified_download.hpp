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
  // The file's size as its source declares it: a body that would outgrow it is refused as it
  // comes, so a misbehaving server cannot fill the disk.
  std::optional<std::uint64_t> expected_size{};
  // The download's place in its batch, shown as the stage's progress.
  std::uint64_t index = 0;
  std::uint64_t count = 0;
};

// Where a download is written before it is checked: a hidden sibling of the destination named
// after this process and a counter, ".thornvale-<pid>-<n>.part". Each call gives another name, so
// two downloads never share one, and no manifest can plan for a name that holds the process id:
// a download never writes over a file that another entry placed.
std::filesystem::path part_path(const std::filesystem::path& destination);

// Removes from the directory the part_path files that a launcher killed mid-download left behind:
// their names are never taken again, so nothing else would ever replace or remove them. Only one
// launcher runs on a data directory and it syncs one manifest at a time, so no download of its own
// is under way when it sweeps. Failures are ignored: a leftover only takes room.
void remove_leftover_parts(const std::filesystem::path& directory);

// Whether two hexadecimal digests are the same text, ignoring the case of A to Z.
bool same_hex_digest(std::string_view a, std::string_view b);

// Whether the path's metadata can be read, links followed.
bool path_exists(const std::filesystem::path& path);

// Fetches the URL (escaped by escape_url) into the destination through a part_path sibling,
// hashing while writing and showing the amount received through the reporter. The destination is
// replaced only once the download is complete, within its expected size and matches the expected
// SHA-1: a failure before that leaves it as it was, and no failure leaves the sibling behind. A
// destination that is a directory is never replaced: the download fails with Io before any
// request. The transfer has no bound as a whole, however long the file takes while it keeps moving,
// but one slower than the file-transfer floor (http::file_transfer_floor) fails with Network.
// Returns the file's SHA-1 in lower case.
AppResult<std::string> download_verified(launch_core::http::Client& client, const DownloadRequest& request,
                                         ProgressReporter& reporter);

}  // namespace launcher
