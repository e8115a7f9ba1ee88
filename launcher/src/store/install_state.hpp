#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "app_error.hpp"
#include "json/json.hpp"

namespace launcher {

// What the last installation produced, kept in <data>/state.json. Member names are the JSON
// keys; every key may be missing and then is none, or empty.
struct InstallState {
  std::optional<std::string> versionId{};         // the id install_loader returned
  std::optional<std::string> minecraftVersion{};  // the manifest's Minecraft version installed
  std::optional<std::string> loaderSignature{};   // the loader kind and version of that installation
  std::optional<std::string> javaExecutable{};    // the Java used for the last launch
  // The files the synchronisation manages, by manifest path; a std::map so that they are written
  // in ascending byte order of the paths.
  std::map<std::string, std::string> managedFiles{};
  bool operator==(const InstallState&) const = default;
};

// The recorded state, or the defaults (nothing installed) when state.json is missing or not a
// valid InstallState.
InstallState load_install_state(const std::filesystem::path& data_dir);

// Replaces state.json (see write_store_text); fails only with Io.
AppResult<void> save_install_state(const std::filesystem::path& data_dir, const InstallState& state);

}  // namespace launcher

namespace launch_core::json {

template <>
struct Record<launcher::InstallState> {
  using S = launcher::InstallState;
  static constexpr std::string_view name = "InstallState";
  static constexpr auto fields = std::tuple{
      optional("versionId", &S::versionId),
      optional("minecraftVersion", &S::minecraftVersion),
      optional("loaderSignature", &S::loaderSignature),
      optional("javaExecutable", &S::javaExecutable),
      defaulted("managedFiles", &S::managedFiles),
  };
};

}  // namespace launch_core::json
