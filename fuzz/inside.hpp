#pragma once

// The oracle of the path targets: where a joined path really goes once its "." and ".." levels
// are worked out by text, as the system would resolve them in a tree without links.

#include <algorithm>
#include <filesystem>

namespace fuzz {

// Whether `joined` names `base` itself or something below it.
inline bool stays_within(const std::filesystem::path& base, const std::filesystem::path& joined) {
  const auto outer = base.lexically_normal();
  const auto inner = joined.lexically_normal();
  const auto [rest, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  // A trailing "" element stands for a final "/": "base/" is still base.
  return rest == outer.end() || (std::next(rest) == outer.end() && rest->empty());
}

}  // namespace fuzz
