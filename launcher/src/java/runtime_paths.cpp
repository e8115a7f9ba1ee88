/*
 * Builds the paths of installed runtimes and validates the relative paths and link targets a
 * runtime manifest supplies, before anything is written there. runtime_file_path guards every
 * entry. For links, check_runtime_link adds a depth taken from count_names, a climb check on the
 * target text in target_stays_inside and an on-disk check in below_a_link.
 */
#include "java/runtime_paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <ranges>
#include <string>
#include <system_error>
#include <vector>

#include "manifest/path.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using Kind = PathComponent::Kind;

fs::path platform_directory(const fs::path& root, std::string_view component, std::string_view platform) {
  return root / "runtime" / component / platform;
}

std::size_t count_names(const std::vector<PathComponent>& components) {
  return static_cast<std::size_t>(
      std::ranges::count_if(components, [](const PathComponent& c) { return c.kind == Kind::Normal; }));
}

// Judged from the text: the link's own directory is `depth` levels below the runtime directory.
bool target_stays_inside(std::size_t depth, std::string_view target) {
  // Worked example: a link at "lib/a/l" has depth 2, so "../../x" reaches depth 0 and passes,
  // "../../../x" fails at its third "..", and "x/../y" fails because ".." follows a name; "."
  // parts change nothing.
  if (target.empty() || target.starts_with('/') || target.find('\0') != std::string_view::npos) return false;
  bool named = false;
  for (const PathComponent& c : path_components(target)) {
    if (c.kind == Kind::Normal) {
      named = true;
    } else if (c.kind == Kind::Parent) {
      if (named || depth == 0) return false;
      --depth;
    }
  }
  return true;
}

// Whether a directory on the way from the runtime directory to the link is already a link: the
// link's own ".." levels would then climb from wherever that one leads.
bool below_a_link(const fs::path& runtime_dir, const std::vector<PathComponent>& components) {
  fs::path directory = runtime_dir;
  // Only the parent directories are tested, not the link's own path, which make_link may replace;
  // a status error counts as not a link.
  for (const PathComponent& c : components | std::views::take(components.size() - 1)) {
    if (c.kind != Kind::Normal) continue;
    directory /= c.name;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(directory, ec))) return true;
  }
  return false;
}

}  // namespace

bool is_runtime_component(std::string_view component) {
  if (!check_manifest_path(component)) return false;
  const auto components = path_components(component);
  // The slash test also refuses any text holding a '/', even text that splits into a single name.
  return components.size() == 1 && components.front().kind == Kind::Normal &&
         component.find('/') == std::string_view::npos;
}

fs::path runtime_directory(const fs::path& root, std::string_view component, std::string_view platform) {
  return platform_directory(root, component, platform) / component;
}

fs::path version_marker_path(const fs::path& root, std::string_view component, std::string_view platform) {
  return platform_directory(root, component, platform) / ".version";
}

AppResult<fs::path> runtime_file_path(const fs::path& runtime_dir, std::string_view relative) {
  if (check_manifest_path(relative)) {
    fs::path joined = runtime_dir / relative;
    // "." passes the text check yet names the runtime directory itself.
    if (lies_inside(runtime_dir, joined)) return joined;
  }
  return app_fail(app_error::Install{fmt::format("chemin de runtime refusé : {}", relative)});
}

AppResult<void> check_runtime_link(const fs::path& runtime_dir, std::string_view relative,
                                   std::string_view target) {
  const auto components = path_components(relative);
  // The depth is the link's own directory: the names in the path minus the link's name, so
  // "bin/java" gives 1. A path with no names is refused first, so below_a_link never runs on it.
  if (count_names(components) == 0 || !target_stays_inside(count_names(components) - 1, target) ||
      below_a_link(runtime_dir, components)) {
    return app_fail(app_error::Install{fmt::format("lien de runtime refusé : {} → {}", relative, target)});
  }
  return {};
}

}  // namespace launcher
