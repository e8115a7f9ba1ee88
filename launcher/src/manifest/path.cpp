/*
 * Splits slash-separated path text into tagged components, judged by the text alone without
 * touching the disk. These components back two checks. check_manifest_path refuses manifest paths
 * that are blank, absolute, climbing with ".." or holding a NUL. lies_inside tests a joined path
 * against its base by comparing their component prefixes.
 */
#include "manifest/path.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>

#include "text/white_space.hpp"

namespace launcher {

std::vector<PathComponent> path_components(std::string_view path) {
  using Kind = PathComponent::Kind;
  std::vector<PathComponent> components;
  // Several leading slashes still give one Root: "//a" becomes [Root, a], since the empty pieces
  // are dropped.
  if (path.starts_with('/')) components.push_back({Kind::Root, {}});
  for (auto piece : std::views::split(path, '/')) {
    const std::string_view name(piece.begin(), piece.end());
    if (name.empty()) continue;
    if (name == ".") {
      // "./a" becomes [Current, a], while "a/./b" becomes [a, b].
      if (components.empty()) components.push_back({Kind::Current, {}});
    } else if (name == "..") {
      components.push_back({Kind::Parent, {}});
    } else {
      components.push_back({Kind::Normal, std::string(name)});
    }
  }
  return components;
}

bool components_equal(std::span<const PathComponent> a, std::span<const PathComponent> b, std::size_t n) {
  // The sizes are tested before first(n), because first with n past a span's size is undefined.
  return a.size() >= n && b.size() >= n && std::ranges::equal(a.first(n), b.first(n));
}

AppResult<void> check_manifest_path(std::string_view path) {
  if (is_blank(path)) return app_fail(app_error::Manifest{"chemin de fichier vide"});
  if (path.starts_with('/')) {
    return app_fail(app_error::Manifest{fmt::format("chemin absolu refusé : {}", path)});
  }
  const auto components = path_components(path);
  const bool only_names = std::ranges::all_of(components, [](const PathComponent& c) {
    return c.kind == PathComponent::Kind::Normal || c.kind == PathComponent::Kind::Current;
  });
  // Current is allowed, so "./mods/x.jar" passes. "a/../b" is refused for its Parent even though
  // it would stay inside.
  if (!only_names || path.find('\0') != std::string_view::npos) {
    return app_fail(app_error::Manifest{fmt::format("chemin non autorisé : {}", path)});
  }
  return {};
}

bool lies_inside(const std::filesystem::path& base, const std::filesystem::path& joined) {
  const auto outer = path_components(base.native());
  const auto inner = path_components(joined.native());
  // An equal count means the joined path is the base itself, which is not inside it.
  if (outer.size() >= inner.size() || !components_equal(outer, inner, outer.size())) return false;
  // The rule of the prefix alone would let "base/a/../../x" through.
  return std::ranges::none_of(std::span(inner).subspan(outer.size()),
                              [](const PathComponent& c) { return c.kind == PathComponent::Kind::Parent; });
}

}  // namespace launcher
