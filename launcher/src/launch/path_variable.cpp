/*
 * Builds and installs a PATH value that puts one directory ahead of the current ones.
 */
#include "launch/path_variable.hpp"

#include <cstdlib>

namespace launcher {

std::optional<std::string> path_with_directory_first(const std::filesystem::path& directory,
                                                     std::string_view current) {
  const std::string& first = directory.native();
  // A ':' inside the directory would split it into two elements, so no value is built and the
  // caller leaves PATH as it was.
  if (first.find(':') != std::string::npos) return std::nullopt;
  return first + ":" + std::string(current);
}

void prepend_to_path(const std::filesystem::path& java_executable) {
  const std::filesystem::path directory = java_executable.parent_path();
  if (directory.empty()) return;
  const char* current = std::getenv("PATH");
  const auto joined = path_with_directory_first(directory, current ? current : "");
  if (joined) ::setenv("PATH", joined->c_str(), 1);
}

}  // namespace launcher
