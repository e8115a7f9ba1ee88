/*
 * Folds a child version document over its parent, field by field, using three helpers.
 * take_if_present replaces a whole optional when the child has one, join overwrites map entries by
 * key, and append puts the child's list after the parent's.
 */
#include "merge_inherited_version.hpp"

namespace launch_core {
namespace {

template <class T>
void take_if_present(std::optional<T>& into, const std::optional<T>& child) {
  if (child) into = child;
}

template <class Map>
void join(Map& into, const Map& child) {
  for (const auto& [key, value] : child) into.insert_or_assign(key, value);
}

template <class T>
void append(std::vector<T>& into, const std::vector<T>& child) {
  into.insert(into.end(), child.begin(), child.end());
}

}  // namespace

// The parent is taken by value and moved into the result, so only the child's fields are copied.
// Even inheritsFrom is taken from the child when the child has one.
VersionJson merge_inherited_version(VersionJson parent, const VersionJson& child) {
  VersionJson merged = std::move(parent);
  take_if_present(merged.id, child.id);
  take_if_present(merged.inheritsFrom, child.inheritsFrom);
  take_if_present(merged.type, child.type);
  take_if_present(merged.mainClass, child.mainClass);
  take_if_present(merged.minimumLauncherVersion, child.minimumLauncherVersion);
  take_if_present(merged.assets, child.assets);
  take_if_present(merged.minecraftArguments, child.minecraftArguments);
  take_if_present(merged.releaseTime, child.releaseTime);
  take_if_present(merged.time, child.time);
  take_if_present(merged.complianceLevel, child.complianceLevel);
  take_if_present(merged.assetIndex, child.assetIndex);
  take_if_present(merged.javaVersion, child.javaVersion);
  join(merged.downloads, child.downloads);
  join(merged.logging, child.logging);
  append(merged.libraries, child.libraries);
  append(merged.arguments.game, child.arguments.game);
  append(merged.arguments.jvm, child.arguments.jvm);
  // A profile that names no jar runs the game jar of the version it inherits from.
  if (child.jar) {
    merged.jar = child.jar;
  } else if (!merged.jar) {
    // Example: neither document names a jar and the child inherits from "1.20.1", so the merged
    // jar is "1.20.1". A parent's own jar is kept when the child has none.
    merged.jar = child.inheritsFrom;
  }
  return merged;
}

}  // namespace launch_core
