#include "java/runtime.hpp"

#include <fmt/format.h>

#include <array>
#include <string>
#include <system_error>
#include <utility>

#include "app_http_client.hpp"
#include "io/file_replacement.hpp"
#include "java/runtime_files.hpp"
#include "java/runtime_index.hpp"
#include "java/runtime_manifest.hpp"
#include "java/runtime_paths.hpp"
#include "service_endpoints.hpp"
#include "store/store_file.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
namespace http = launch_core::http;

constexpr std::array<std::string_view, 3> executable_candidates = {"bin/java", "bin/java.exe",
                                                                   "jre.bundle/Contents/Home/bin/java"};

// One GET through a client of its own; the status is left to whoever reads the body. A body too
// large to be the document is as unreadable as one that does not parse: Install "{what} illisible".
AppResult<http::Response> get(const std::string& url, std::string_view what) {
  auto client = app_http_client();
  if (!client) return app_fail(std::move(client.error()));
  auto response = client->send({.url = url});
  if (!response && response.error().oversized) {
    return app_fail(app_error::Install{fmt::format("{} illisible ({})", what, response.error().message)});
  }
  if (!response) return app_fail(std::move(response.error()));
  return std::move(*response);
}

AppResult<ChosenRuntime> choose_from_index(std::string_view component) {
  auto response = get(launch_core::service_endpoints().mojang_meta + std::string(runtime_index_path),
                      "liste des runtimes Java");
  if (!response) return app_fail(std::move(response.error()));
  auto index = read_runtime_index(response->body);
  if (!index) return app_fail(std::move(index.error()));
  return choose_runtime(*index, component);
}

AppResult<PlatformManifest> runtime_manifest(const ManifestReference& reference) {
  auto response = get(reference.url, "manifest du runtime");
  if (!response) return app_fail(std::move(response.error()));
  return fetch_runtime_manifest(*response);
}

// Clears what an earlier install of this runtime left, so that it starts from nothing: the marker
// goes first, so that no half-cleared runtime ever counts as installed.
AppResult<void> clear_runtime(const fs::path& marker, const fs::path& runtime_dir) {
  std::error_code ec;
  fs::remove(marker, ec);
  if (!ec) fs::remove_all(runtime_dir, ec);
  if (ec) return app_fail(ec);
  return {};
}

}  // namespace

std::optional<fs::path> find_runtime_java(const fs::path& root, std::string_view component) {
  if (!is_runtime_component(component)) return std::nullopt;
  for (std::string_view platform : runtime_platform_keys()) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(version_marker_path(root, component, platform), ec)))
      continue;
    const fs::path runtime_dir = runtime_directory(root, component, platform);
    for (std::string_view candidate : executable_candidates) {
      fs::path java = runtime_dir / candidate;
      if (fs::is_regular_file(fs::status(java, ec))) return java;
    }
  }
  return std::nullopt;
}

AppResult<fs::path> install_java_runtime(const fs::path& data_dir, std::string_view component,
                                         ProgressReporter& reporter) {
  const fs::path root = data_dir / "minecraft";
  if (!is_runtime_component(component)) {
    return app_fail(app_error::Install{fmt::format("chemin de runtime refusé : {}", component)});
  }
  if (auto java = find_runtime_java(root, component)) return std::move(*java);

  reporter.emit_progress(reporter.make_progress_payload(reporter.current_stage_text(),
                                                        "lecture de la liste des runtimes Java", 0, 0, true),
                         false);
  auto chosen = choose_from_index(component);
  if (!chosen) return app_fail(std::move(chosen.error()));
  auto manifest = runtime_manifest(chosen->entry.manifest);
  if (!manifest) return app_fail(std::move(manifest.error()));

  const fs::path runtime_dir = runtime_directory(root, component, chosen->platform);
  const fs::path marker = version_marker_path(root, component, chosen->platform);
  if (auto cleared = clear_runtime(marker, runtime_dir); !cleared)
    return app_fail(std::move(cleared.error()));
  const RuntimeFiles files = std::move(manifest->files).value_or(RuntimeFiles{});
  if (auto installed = install_runtime_files(runtime_dir, files, reporter); !installed) {
    return app_fail(std::move(installed.error()));
  }
  // Once the marker is written the runtime counts as installed and no digest of its files is checked
  // again, so all of them reach the disk first, in one flush rather than one per file.
  if (auto error = launch_core::flush_file_system(runtime_dir)) return app_fail(error);
  // Written last, it is what makes the runtime count as installed.
  const auto& version = chosen->entry.version;
  if (auto written = write_version_marker(marker, version && version->name ? *version->name : ""); !written) {
    return app_fail(std::move(written.error()));
  }
  return require_runtime_java(find_runtime_java(root, component));
}

AppResult<void> write_version_marker(const fs::path& marker, std::string_view name) {
  return write_store_text(marker, name, StoreAccess::Shared);
}

AppResult<fs::path> require_runtime_java(std::optional<fs::path> java) {
  if (!java) return app_fail(app_error::Install{"runtime Java installé mais exécutable introuvable"});
  return std::move(*java);
}

}  // namespace launcher
