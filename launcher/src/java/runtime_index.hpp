#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app_error.hpp"
#include "json/json.hpp"

namespace launcher {

// Where Mojang's index of Java runtimes lies on its launcher-metadata host.
inline constexpr std::string_view runtime_index_path =
    "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";

struct ManifestReference {
  // Where the runtime's file list is.
  std::string url;
  bool operator==(const ManifestReference&) const = default;
};

struct RuntimeVersion {
  std::optional<std::string> name{};
  bool operator==(const RuntimeVersion&) const = default;
};

struct RuntimeEntry {
  ManifestReference manifest;
  std::optional<RuntimeVersion> version{};
  bool operator==(const RuntimeEntry&) const = default;
};

// Platform key, then component name, then the runtimes offered for it (the first one is used).
using RuntimeIndex = std::map<std::string, std::map<std::string, std::vector<RuntimeEntry>>>;

// The platforms whose runtimes the launcher installs, in the order they are tried. The launcher
// targets Apple Silicon, and the Intel build runs there as well, so both are tried on every host.
constexpr std::array<std::string_view, 2> runtime_platform_keys() {
  return {"mac-os-arm64", "mac-os"};
}

// The index document; anything of another shape is an Install error with the reader's message.
AppResult<RuntimeIndex> read_runtime_index(std::string_view text);

// The runtime a component gets and the platform key it is installed under.
struct ChosenRuntime {
  std::string platform;
  RuntimeEntry entry;
  bool operator==(const ChosenRuntime&) const = default;
};

// The first entry of the first platform, in runtime_platform_keys order, whose list for the
// component is not empty.
AppResult<ChosenRuntime> choose_runtime(const RuntimeIndex& index, std::string_view component);

}  // namespace launcher

template <>
struct launch_core::json::Record<launcher::ManifestReference> {
  static constexpr std::string_view name = "ManifestReference";
  static constexpr auto fields = std::tuple{json::required("url", &launcher::ManifestReference::url)};
};

template <>
struct launch_core::json::Record<launcher::RuntimeVersion> {
  static constexpr std::string_view name = "RuntimeVersion";
  static constexpr auto fields = std::tuple{json::optional("name", &launcher::RuntimeVersion::name)};
};

template <>
struct launch_core::json::Record<launcher::RuntimeEntry> {
  static constexpr std::string_view name = "RuntimeEntry";
  static constexpr auto fields = std::tuple{json::required("manifest", &launcher::RuntimeEntry::manifest),
                                            json::optional("version", &launcher::RuntimeEntry::version)};
};
