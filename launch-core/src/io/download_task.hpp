#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace launch_core {

namespace download_check {
// An existing file whose SHA-1 equals `expected` is kept; a downloaded one must hash to it. The
// comparison is exact, against the lower-case form sha1_file gives.
struct Sha1 {
  std::string expected;
  bool operator==(const Sha1&) const = default;
};
// An existing file is kept whatever it holds; a downloaded one is not verified.
struct IfMissing {
  bool operator==(const IfMissing&) const = default;
};
}  // namespace download_check

using DownloadCheck = std::variant<download_check::Sha1, download_check::IfMissing>;

// One file to bring into place.
struct DownloadTask {
  DownloadCheck check;
  std::string url;
  std::filesystem::path path;  // absolute destination
  std::string label;           // the name the events report
  // The size its source declares; a body that would outgrow it is refused as it comes, so that a
  // lying server can neither fill the disk nor be believed. Without one, the body is bounded by
  // http::undeclared_file_ceiling().
  std::optional<std::uint64_t> size{};

  bool operator==(const DownloadTask&) const = default;
};

}  // namespace launch_core
