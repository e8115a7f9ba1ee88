/*
 * Joins an outside relative path below a base, judging it by its text alone.
 */
#include "contained_path.hpp"

#include <algorithm>
#include <ranges>

namespace launch_core {

CoreResult<std::filesystem::path> contained_path(const std::filesystem::path& base,
                                                 std::string_view relative) {
  const auto climbs = [](auto level) { return std::string_view(level.begin(), level.end()) == ".."; };
  // Splitting on '/' tests whole levels, so "a/../b" fails while "a..b" or "..x" pass.
  if (relative.starts_with('/') || std::ranges::any_of(std::views::split(relative, '/'), climbs)) {
    return core_fail(core_error::UnsafePath{base, std::string(relative)});
  }
  return base / relative;
}

}  // namespace launch_core
