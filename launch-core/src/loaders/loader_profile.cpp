/*
 * Reads a loader profile's id and writes the profile through save_version_file, labelling errors
 * from both with the same context.
 */
#include "loaders/loader_profile.hpp"

#include "loaders/version_file.hpp"

namespace launch_core {

namespace {
// Shared so that MissingField and save errors name the same context text.
constexpr std::string_view kContext = "loader profile";
}

CoreResult<std::string> loader_profile_id(const VersionJson& profile) {
  if (!profile.id) return core_fail(core_error::MissingField{std::string(kContext), "id"});
  return *profile.id;
}

CoreResult<std::filesystem::path> save_loader_profile(const std::filesystem::path& root,
                                                      const VersionJson& profile) {
  return save_version_file(root, profile, kContext);
}

}  // namespace launch_core
