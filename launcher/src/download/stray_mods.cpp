/*
 * Finds the files in the instance's mods directory that the manifest no longer lists and deletes
 * them. Manifest mods are reduced to lower-case file names. Each directory entry is matched by its
 * own lower-case name, with or without its trailing ".disabled" marks.
 */
#include "download/stray_mods.hpp"

#include <system_error>

#include "manifest/path.hpp"
#include "text/lower_case.hpp"
#include "utf8.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

bool is_mod_archive(std::string_view lower_name) {
  return lower_name.ends_with(".jar") || lower_name.ends_with(".jar.disabled");
}

}  // namespace

fs::path mods_dir(const fs::path& data_dir) {
  return data_dir / "instance" / "mods";
}

std::string file_name_text(std::string_view path) {
  const auto components = path_components(path);
  // When the path has no components or ends in something other than a normal name, the whole path
  // text stands in for the file name.
  if (components.empty() || components.back().kind != PathComponent::Kind::Normal) {
    return launch_core::utf8_lossy(path);
  }
  return launch_core::utf8_lossy(components.back().name);
}

std::set<std::string> collect_mod_names(std::span<const RemoteFile> mods) {
  std::set<std::string> names;
  for (const auto& mod : mods) names.insert(lower_case(file_name_text(mod.path)));
  return names;
}

std::string_view trim_disabled_suffix(std::string_view text) {
  constexpr std::string_view suffix = ".disabled";
  while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return text;
}

AppResult<std::size_t> remove_stray_mods(const fs::path& mods_directory, const std::set<std::string>& names) {
  std::error_code ec;
  fs::directory_iterator entries(mods_directory, ec);
  if (ec) return app_fail(ec);
  std::size_t removed = 0;
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    // symlink_status does not follow links, so a link to a mod is not regular here and is left
    // alone.
    const auto type = entries->symlink_status(ec).type();
    if (ec) return app_fail(ec);
    if (type != fs::file_type::regular) continue;
    const auto lower = lower_case(entries->path().filename().native());
    // A manifest may ship a mod switched off ("x.jar.disabled"): its own name protects it too.
    if (!is_mod_archive(lower) || names.contains(lower) ||
        names.contains(std::string(trim_disabled_suffix(lower)))) {
      continue;
    }
    // The first failed removal stops the sweep; files removed before it stay removed, and no count
    // is returned.
    fs::remove(entries->path(), ec);
    if (ec) return app_fail(ec);
    ++removed;
  }
  // A failed step leaves the iterator at its end with the reason in ec.
  if (ec) return app_fail(ec);
  return removed;
}

}  // namespace launcher
