/*
 * Rewrites a version's library list for Apple silicon by swapping its LWJGL stack for a
 * replacement set. apply_apple_silicon_compat picks the set from library names: an
 * "org.lwjgl.lwjgl:lwjgl:" library selects the LWJGL 2 set. Otherwise, an "org.lwjgl:" library
 * selects the LWJGL 3 set, unless arm64 natives or an earlier rewrite are already listed.
 * replace_libraries copies the version, drops the matching libraries and appends the replacements
 * at the end.
 */
#include "compatibility/mod.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "compatibility/replacement_sets.hpp"

namespace launch_core {
namespace {

bool any_name(const VersionJson& version, auto&& test) {
  return std::ranges::any_of(version.libraries, [&](const Library& library) { return test(library.name); });
}

bool begins_with_any(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  return std::ranges::any_of(prefixes, [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// An LWJGL 3 version that already has arm64 macOS natives, or has been rewritten before, anywhere
// in its list.
bool has_arm64_natives(const VersionJson& version) {
  return any_name(version, [](std::string_view name) {
    return name.contains("3.3.1-mmachina.1") || name.contains(":natives-macos-arm64") ||
           name.contains(":natives-osx-arm64");
  });
}

VersionJson replace_libraries(const VersionJson& version, std::initializer_list<std::string_view> removed,
                              std::vector<Library> replacements) {
  VersionJson result = version;
  // The prefixes end in ':', so "org.lwjgl:" removes "org.lwjgl:lwjgl-glfw:3.2.2" but not
  // "org.lwjgl.lwjgl:lwjgl:2.9.4".
  std::erase_if(result.libraries,
                [&](const Library& library) { return begins_with_any(library.name, removed); });
  result.libraries.insert(result.libraries.end(), std::make_move_iterator(replacements.begin()),
                          std::make_move_iterator(replacements.end()));
  return result;
}

}  // namespace

VersionJson apply_apple_silicon_compat(const VersionJson& version, bool skip) {
  if (skip) return version;
  if (any_name(version, [](std::string_view name) { return name.starts_with("org.lwjgl.lwjgl:lwjgl:"); })) {
    return replace_libraries(version,
                             {"org.lwjgl.lwjgl:", "net.java.jinput:", "net.java.jutils:",
                              "ca.weblite:java-objc-bridge:", "com.mojang:text2speech:"},
                             lwjgl2_replacements());
  }
  if (any_name(version, [](std::string_view name) { return name.starts_with("org.lwjgl:"); }) &&
      !has_arm64_natives(version)) {
    return replace_libraries(version, {"org.lwjgl:", "ca.weblite:java-objc-bridge:"}, lwjgl3_replacements());
  }
  return version;
}

}  // namespace launch_core
