/*
 * Accepts any version id except an empty one, the dot names, and one holding a slash or a NUL.
 */
#include "version_id.hpp"

#include <string>

namespace launch_core {

CoreResult<void> check_version_id(std::string_view id) {
  if (id.empty() || id == "." || id == ".." ||
      id.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return core_fail(core_error::InvalidVersionId{std::string(id)});
  }
  return {};
}

}  // namespace launch_core
