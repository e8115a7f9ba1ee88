/*
 * Reads a runtime's file list from an HTTP response body, ignoring the status; a reader failure
 * becomes an Install error quoting its message.
 */
#include "java/runtime_manifest.hpp"

#include <fmt/format.h>

#include <utility>

namespace launcher {

AppResult<PlatformManifest> fetch_runtime_manifest(const launch_core::http::Response& response) {
  auto manifest = launch_core::json::read<PlatformManifest>(response.body);
  if (!manifest) {
    return app_fail(
        app_error::Install{fmt::format("manifest du runtime illisible ({})", manifest.error().message)});
  }
  return std::move(*manifest);
}

}  // namespace launcher
