/*
 * Chooses the Java used to run installers and the game. A configured path wins; otherwise the
 * version's runtime component is installed or reused, and a Java found by probe_java is the last
 * resort. Installer preparation exposes the result through PATH, while the game gets the
 * executable path itself.
 */
#include "launch/game_java.hpp"

#include <fmt/format.h>

#include <system_error>

#include "java/probe.hpp"
#include "java/runtime.hpp"
#include "launch/install_error.hpp"
#include "launch/path_variable.hpp"
#include "version_manifest.hpp"

namespace launcher {

namespace fs = std::filesystem;
using launch_core::VersionJson;

namespace {

bool names_regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Why no Java could be had, with the major version the user should install by hand.
AppError java_unavailable(const AppError& install_failure, const VersionJson& version) {
  // A version without a javaVersion falls back to 21 in this message and to "jre-legacy" as its
  // component.
  const int major = version.javaVersion ? version.javaVersion->majorVersion : 21;
  return app_error::Install{
      fmt::format("{}. Installe Java {} manuellement puis réessaie", install_failure.display(), major)};
}

}  // namespace

std::string java_component_of(const VersionJson& version) {
  return version.javaVersion ? version.javaVersion->component : "jre-legacy";
}

AppResult<void> prepare_installer_java(const fs::path& data_dir, std::string_view minecraft_version,
                                       const Settings& settings, ProgressReporter& reporter) {
  // A configured path that is not a regular file is passed over here, unlike in game_java, which
  // refuses it.
  if (settings.javaPath && names_regular_file(*settings.javaPath)) {
    prepend_to_path(*settings.javaPath);
    return {};
  }
  reporter.set_stage("Préparation de Java");
  auto version = launch_core::fetch_version_json(minecraft_version);
  if (!version) return app_fail(to_install_error(std::move(version.error())));
  auto java = install_java_runtime(data_dir, java_component_of(*version), reporter);
  if (java) {
    prepend_to_path(*java);
    return {};
  }
  // When the install fails but probe_java finds a Java, nothing is prepended and the call
  // succeeds.
  if (probe_java()) return {};
  return app_fail(java_unavailable(java.error(), *version));
}

AppResult<fs::path> game_java(const fs::path& data_dir, const VersionJson& version, const Settings& settings,
                              ProgressReporter& reporter) {
  if (settings.javaPath) {
    if (!names_regular_file(*settings.javaPath)) {
      return app_fail(app_error::Install{
          fmt::format("le chemin Java configuré est introuvable : {}", *settings.javaPath)});
    }
    return fs::path(*settings.javaPath);
  }
  const std::string component = java_component_of(version);
  // The stage is named only when an install will run. An installed runtime is returned by
  // install_java_runtime without a request, so the current stage stays on screen.
  if (!find_runtime_java(data_dir / "minecraft", component)) reporter.set_stage("Installation de Java");
  auto java = install_java_runtime(data_dir, component, reporter);
  if (java) return java;
  if (auto system_java = probe_java()) return fs::path(*system_java);
  return app_fail(java_unavailable(java.error(), version));
}

}  // namespace launcher
