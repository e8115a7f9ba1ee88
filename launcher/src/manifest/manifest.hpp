/*
 * Declares the manifest records as plain structs with defaulted equality, and binds each one to
 * the json library through Enum and Record specializations. These give every JSON key and mark it
 * required, defaulted or optional. A required key is what a manifest cannot do without. A
 * defaulted one falls back to the member initialiser written here, such as port 25565 or an empty
 * mods list. An optional one stays an empty std::optional. The Record field lists must name the
 * same members as the structs, and the Enum value arrays must cover every enumerator.
 */
#pragma once

// manifest/: the launcher manifest: its records, its fetch, its checks and its path rules.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace launcher {

// The launcher manifest the community publishes on the distribution server. Member names are the
// JSON keys; each record is read, and written for the page, through its description below.
// Defaults are filled in on reading, so the page always finds every section.

enum class LoaderKind { Vanilla, Fabric, NeoForge, Forge, Quilt };

// Spelled "always" or "if-missing" in the manifest (see its Enum below); a RemoteFile without
// "overwrite" takes Always.
enum class OverwritePolicy {
  Always,     // keep the file identical to the manifest
  IfMissing,  // download only when the file does not exist
};

// Every member is optional and the whole section is defaulted in Manifest, so a manifest without
// "launcher" gives three empty fields.
struct LauncherInfo {
  std::optional<std::string> version{};
  std::optional<std::string> downloadUrl{};
  std::optional<std::string> message{};
  bool operator==(const LauncherInfo&) const = default;
};

struct AuthInfo {
  // Optional, and the auth section itself is defaulted, so a manifest may carry no client id at
  // all.
  std::optional<std::string> azureClientId{};
  bool operator==(const AuthInfo&) const = default;
};

struct LoaderInfo {
  // Defaulted: a loader object without "kind" is Vanilla.
  LoaderKind kind = LoaderKind::Vanilla;
  // Absent or empty: the latest loader version.
  std::optional<std::string> version{};
  bool operator==(const LoaderInfo&) const = default;
};

struct MinecraftInfo {
  // Required: a manifest whose minecraft section lacks "version" is not read.
  std::string version{};
  LoaderInfo loader{};
  bool operator==(const MinecraftInfo&) const = default;
};

struct ServerInfo {
  std::string host{};
  // A uint16_t, so the key must fit 0 to 65535; absent, it is 25565.
  std::uint16_t port = 25565;
  std::optional<std::string> name{};
  bool operator==(const ServerInfo&) const = default;
};

// The sponsored card.
struct AdInfo {
  // True unless the manifest says otherwise, so an "ad" section without "enabled" is shown.
  bool enabled = true;
  std::optional<std::string> imageUrl{};
  std::optional<std::string> title{};
  std::optional<std::string> description{};
  std::optional<std::string> url{};
  bool operator==(const AdInfo&) const = default;
};

struct UiInfo {
  std::optional<std::string> backgroundUrl{};
  std::optional<std::string> news{};
  // Optional as a whole: an absent "ad" gives no AdInfo at all, which differs from one present
  // with enabled false.
  std::optional<AdInfo> ad{};
  bool operator==(const UiInfo&) const = default;
};

struct JavaInfo {
  // Both sizes are in MiB and both keys are defaulted: 4096 and 2048 when missing.
  std::uint32_t defaultMaxRamMb = 4096;
  std::uint32_t minimumRamMb = 2048;
  std::vector<std::string> extraJvmArgs{};
  bool operator==(const JavaInfo&) const = default;
};

// A mod or other file kept in the game directory; `path` is relative to it.
struct RemoteFile {
  // Required; it is the name below the game directory, kept as the manifest spells it.
  std::string path{};
  // Absent or empty: the launcher directory of the distribution server.
  std::optional<std::string> url{};
  std::optional<std::string> sha1{};
  std::optional<std::uint64_t> size{};
  // Carries no default of its own in the manifest text; the key is defaulted to this initialiser.
  OverwritePolicy overwrite = OverwritePolicy::Always;
  bool operator==(const RemoteFile&) const = default;
};

struct Manifest {
  // Required, so the 0 here never survives a successful read.
  std::uint32_t manifestVersion = 0;
  LauncherInfo launcher{};
  AuthInfo auth{};
  MinecraftInfo minecraft{};
  ServerInfo server{};
  UiInfo ui{};
  JavaInfo java{};
  // Both lists are defaulted, so a manifest without "mods" or "files" reads as empty lists rather
  // than failing.
  std::vector<RemoteFile> mods{};
  std::vector<RemoteFile> files{};
  bool operator==(const Manifest&) const = default;
};

// "Vanilla", "Fabric", "NeoForge", "Forge", "Quilt": the name in loader signatures and log lines.
std::string_view loader_kind_name(LoaderKind kind);

}  // namespace launcher

namespace launch_core::json {

// The JSON spellings are lower-case, unlike the capitalised names from loader_kind_name; the array
// size 5 matches the five enumerators.
template <>
struct Enum<launcher::LoaderKind> {
  static constexpr std::string_view name = "LoaderKind";
  static constexpr std::array<std::pair<launcher::LoaderKind, std::string_view>, 5> values = {{
      {launcher::LoaderKind::Vanilla, "vanilla"},
      {launcher::LoaderKind::Fabric, "fabric"},
      {launcher::LoaderKind::NeoForge, "neoforge"},
      {launcher::LoaderKind::Forge, "forge"},
      {launcher::LoaderKind::Quilt, "quilt"},
  }};
};

// "if-missing" is hyphenated in the manifest while the enumerator is IfMissing.
template <>
struct Enum<launcher::OverwritePolicy> {
  static constexpr std::string_view name = "OverwritePolicy";
  static constexpr std::array<std::pair<launcher::OverwritePolicy, std::string_view>, 2> values = {{
      {launcher::OverwritePolicy::Always, "always"},
      {launcher::OverwritePolicy::IfMissing, "if-missing"},
  }};
};

template <>
struct Record<launcher::LauncherInfo> {
  using T = launcher::LauncherInfo;
  static constexpr std::string_view name = "LauncherInfo";
  static constexpr auto fields = std::tuple{
      optional("version", &T::version),
      optional("downloadUrl", &T::downloadUrl),
      optional("message", &T::message),
  };
};

template <>
struct Record<launcher::AuthInfo> {
  using T = launcher::AuthInfo;
  static constexpr std::string_view name = "AuthInfo";
  static constexpr auto fields = std::tuple{optional("azureClientId", &T::azureClientId)};
};

// Both fields may be left out, so "loader": {} is Vanilla with no version.
template <>
struct Record<launcher::LoaderInfo> {
  using T = launcher::LoaderInfo;
  static constexpr std::string_view name = "LoaderInfo";
  static constexpr auto fields = std::tuple{
      defaulted("kind", &T::kind),
      optional("version", &T::version),
  };
};

// The loader object itself is defaulted: without it the game is Vanilla with the latest loader
// version.
template <>
struct Record<launcher::MinecraftInfo> {
  using T = launcher::MinecraftInfo;
  static constexpr std::string_view name = "MinecraftInfo";
  static constexpr auto fields = std::tuple{
      required("version", &T::version),
      defaulted("loader", &T::loader),
  };
};

// Only host is required; a server section of just {"host": "..."} reads with port 25565 and no
// name.
template <>
struct Record<launcher::ServerInfo> {
  using T = launcher::ServerInfo;
  static constexpr std::string_view name = "ServerInfo";
  static constexpr auto fields = std::tuple{
      required("host", &T::host),
      defaulted("port", &T::port),
      optional("name", &T::name),
  };
};

template <>
struct Record<launcher::AdInfo> {
  using T = launcher::AdInfo;
  static constexpr std::string_view name = "AdInfo";
  // Only enabled is defaulted; the four texts and links stay empty when absent.
  static constexpr auto fields = std::tuple{
      defaulted("enabled", &T::enabled), optional("imageUrl", &T::imageUrl),
      optional("title", &T::title),      optional("description", &T::description),
      optional("url", &T::url),
  };
};

template <>
struct Record<launcher::UiInfo> {
  using T = launcher::UiInfo;
  static constexpr std::string_view name = "UiInfo";
  static constexpr auto fields = std::tuple{
      optional("backgroundUrl", &T::backgroundUrl),
      optional("news", &T::news),
      optional("ad", &T::ad),
  };
};

template <>
struct Record<launcher::JavaInfo> {
  using T = launcher::JavaInfo;
  static constexpr std::string_view name = "JavaInfo";
  static constexpr auto fields = std::tuple{
      defaulted("defaultMaxRamMb", &T::defaultMaxRamMb),
      defaulted("minimumRamMb", &T::minimumRamMb),
      defaulted("extraJvmArgs", &T::extraJvmArgs),
  };
};

// Only path is required; a bare {"path": "mods/x.jar"} has no url, sha1 or size and overwrites
// Always.
template <>
struct Record<launcher::RemoteFile> {
  using T = launcher::RemoteFile;
  static constexpr std::string_view name = "RemoteFile";
  static constexpr auto fields = std::tuple{
      required("path", &T::path),
      optional("url", &T::url),
      optional("sha1", &T::sha1),
      optional("size", &T::size),
      defaulted("overwrite", &T::overwrite),
  };
};

// Three keys must be present (manifestVersion, minecraft, server); every other section is
// defaulted.
template <>
struct Record<launcher::Manifest> {
  using T = launcher::Manifest;
  static constexpr std::string_view name = "Manifest";
  static constexpr auto fields = std::tuple{
      required("manifestVersion", &T::manifestVersion),
      defaulted("launcher", &T::launcher),
      defaulted("auth", &T::auth),
      required("minecraft", &T::minecraft),
      required("server", &T::server),
      defaulted("ui", &T::ui),
      defaulted("java", &T::java),
      defaulted("mods", &T::mods),
      defaulted("files", &T::files),
  };
};

}  // namespace launch_core::json
