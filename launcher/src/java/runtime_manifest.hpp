#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "app_error.hpp"
#include "io/http_client.hpp"
#include "json/json.hpp"

namespace launcher {

struct DownloadReference {
  std::string url;
  // Hexadecimal, in either letter case.
  std::optional<std::string> sha1{};
  // The file's size in bytes: a body that would outgrow it is refused.
  std::optional<std::uint64_t> size{};
  bool operator==(const DownloadReference&) const = default;
};

// One path of a runtime. Only the types "file", "directory" and "link" are installed; any other
// is skipped.
struct FileEntry {
  std::string type;
  // By kind of download; only "raw" is used.
  std::optional<std::map<std::string, DownloadReference>> downloads{};
  bool executable = false;
  // What a link points to, relative to the link's own directory.
  std::optional<std::string> target{};
  bool operator==(const FileEntry&) const = default;
};

// Relative path to entry; the map's order (bytes, ascending) is the order files are downloaded in.
using RuntimeFiles = std::map<std::string, FileEntry>;

// The file list of one runtime.
struct PlatformManifest {
  std::optional<RuntimeFiles> files{};
  bool operator==(const PlatformManifest&) const = default;
};

// The runtime manifest in a response body, whatever its status; a body of another shape is an
// Install error with the reader's message.
AppResult<PlatformManifest> fetch_runtime_manifest(const launch_core::http::Response& response);

}  // namespace launcher

template <>
struct launch_core::json::Record<launcher::DownloadReference> {
  static constexpr std::string_view name = "DownloadReference";
  static constexpr auto fields = std::tuple{json::required("url", &launcher::DownloadReference::url),
                                            json::optional("sha1", &launcher::DownloadReference::sha1),
                                            json::optional("size", &launcher::DownloadReference::size)};
};

template <>
struct launch_core::json::Record<launcher::FileEntry> {
  static constexpr std::string_view name = "FileEntry";
  static constexpr auto fields = std::tuple{json::required("type", &launcher::FileEntry::type),
                                            json::optional("downloads", &launcher::FileEntry::downloads),
                                            json::defaulted("executable", &launcher::FileEntry::executable),
                                            json::optional("target", &launcher::FileEntry::target)};
};

template <>
struct launch_core::json::Record<launcher::PlatformManifest> {
  static constexpr std::string_view name = "PlatformManifest";
  static constexpr auto fields = std::tuple{json::optional("files", &launcher::PlatformManifest::files)};
};
