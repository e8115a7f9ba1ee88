/*
 * Hands the path's native string to utf8_lossy with no conversion before it.
 */
#include "utils/path_text.hpp"

#include "utf8.hpp"

namespace launch_core {

std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

}  // namespace launch_core
