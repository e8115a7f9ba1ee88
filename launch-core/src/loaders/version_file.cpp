/*
 * Saves a version document as <root>/versions/<id>/<id>.json after checking its id.
 */
#include "loaders/version_file.hpp"

#include <string>
#include <system_error>

#include "io/file_replacement.hpp"
#include "version_id.hpp"

namespace launch_core {

CoreResult<std::filesystem::path> save_version_file(const std::filesystem::path& root,
                                                    const VersionJson& version, std::string_view context) {
  if (!version.id) return core_fail(core_error::MissingField{std::string(context), "id"});
  const std::string& id = *version.id;
  // The id is checked before it is joined into a path, since it becomes both a folder name and a
  // file name.
  if (auto valid = check_version_id(id); !valid) return core_fail(std::move(valid.error()));
  const auto folder = root / "versions" / id;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return io_fail(ec);
  std::string text;
  write_version_json(version, text);
  auto path = folder / (id + ".json");
  // replace_file reports failure through its returned error value; on success the path just
  // written is returned.
  if (auto error = replace_file(path, text)) return io_fail(error);
  return path;
}

}  // namespace launch_core
