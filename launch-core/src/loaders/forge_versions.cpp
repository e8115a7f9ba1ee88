/*
 * Picks the newest Forge or NeoForge Maven version for a Minecraft version, and maps a Forge Maven
 * version to the version id its installer writes. Both pickers keep the versions starting with a
 * prefix ("<mc>-" for Forge, the one neoforge_version_prefix derives for NeoForge) and take the
 * greatest by compare_maven_versions. No prefix or no match becomes LoaderVersionNotFound naming
 * the Minecraft version.
 */
#include "loaders/forge_versions.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "loaders/maven_version_order.hpp"

namespace launch_core {
namespace {

// Empty pieces are kept: "1..2" gives "1", "", "2"; text without a dot gives itself alone.
std::vector<std::string_view> split_at_dots(std::string_view text) {
  std::vector<std::string_view> pieces;
  for (auto dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.')) {
    pieces.push_back(text.substr(0, dot));
    text.remove_prefix(dot + 1);
  }
  pieces.push_back(text);
  return pieces;
}

// True only for a whole decimal number of at least 26 that fits in 32 bits; "25", "26a" and an
// empty text are all false.
bool is_year_number(std::string_view text) {
  std::uint32_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end && value >= 26;
}

// The Maven metadata of these repositories is not sorted the same way everywhere (Forge lists
// each Minecraft version's builds newest first), so the list position cannot say which is newest.
std::optional<std::string> newest_with_prefix(std::span<const std::string> versions,
                                              std::string_view prefix) {
  const std::string* newest = nullptr;
  for (const auto& version : versions) {
    if (!version.starts_with(prefix)) continue;
    // Using >= 0 lets a later equal version replace an earlier one, so the last of several equals
    // wins.
    if (newest == nullptr || compare_maven_versions(version, *newest) >= 0) newest = &version;
  }
  if (newest == nullptr) return std::nullopt;
  return *newest;
}

CoreResult<std::string> not_found(ModLoader loader, std::string_view minecraft_version) {
  return core_fail(
      core_error::LoaderVersionNotFound{loader, fmt::format("latest for Minecraft {}", minecraft_version)});
}

}  // namespace

CoreResult<std::string> pick_forge_version(std::span<const std::string> versions,
                                           std::string_view minecraft_version) {
  auto newest = newest_with_prefix(versions, fmt::format("{}-", minecraft_version));
  if (!newest) return not_found(ModLoader::Forge, minecraft_version);
  return std::move(*newest);
}

CoreResult<std::string> pick_neoforge_version(std::span<const std::string> versions,
                                              std::string_view minecraft_version) {
  const auto prefix = neoforge_version_prefix(minecraft_version);
  if (!prefix) return not_found(ModLoader::NeoForge, minecraft_version);
  auto newest = newest_with_prefix(versions, *prefix);
  if (!newest) return not_found(ModLoader::NeoForge, minecraft_version);
  return std::move(*newest);
}

std::optional<std::string> neoforge_version_prefix(std::string_view minecraft_version) {
  if (minecraft_version.starts_with("1.")) {
    const auto pieces = split_at_dots(minecraft_version.substr(2));
    if (pieces.size() > 2) return std::nullopt;
    const auto major = pieces[0];
    const auto minor = pieces.size() == 2 ? pieces[1] : std::string_view("0");
    if (!is_ascii_digits(major) || !is_ascii_digits(minor)) return std::nullopt;
    return fmt::format("{}.{}.", major, minor);
  }
  // Example: "26.1" gives "26.1.0." and "26.1.2" gives "26.1.2."; "25.1" fails the year test, and
  // a text with no dot has one piece and gives none.
  const auto pieces = split_at_dots(minecraft_version);
  if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
  const auto year = pieces[0];
  const auto drop = pieces[1];
  const auto hotfix = pieces.size() == 3 ? pieces[2] : std::string_view("0");
  if (!is_year_number(year) || !is_ascii_digits(year) || !is_ascii_digits(drop) || !is_ascii_digits(hotfix)) {
    return std::nullopt;
  }
  return fmt::format("{}.{}.{}.", year, drop, hotfix);
}

CoreResult<std::string> forge_version_id(std::string_view maven_version) {
  // Only the first dash splits, so any later dashes stay in the build part after "-forge-".
  const auto dash = maven_version.find('-');
  if (dash == std::string_view::npos) {
    return core_fail(core_error::InvalidVersionId{std::string(maven_version)});
  }
  return fmt::format("{}-forge-{}", maven_version.substr(0, dash), maven_version.substr(dash + 1));
}

}  // namespace launch_core
