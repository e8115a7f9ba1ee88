#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "app_error.hpp"
#include "manifest/manifest.hpp"

namespace launcher {

// <data>/instance/mods
std::filesystem::path mods_dir(const std::filesystem::path& data_dir);

// The last component of a manifest path, invalid UTF-8 replaced; the whole text when it has none.
std::string file_name_text(std::string_view path);

// The file names of the manifest's mods in lower case: a mod archive is known by its name alone,
// wherever the manifest puts it.
std::set<std::string> collect_mod_names(std::span<const RemoteFile> mods);

// The text without any number of trailing ".disabled", the mark of a mod switched off by hand.
std::string_view trim_disabled_suffix(std::string_view text);

// Removes from the mods directory the mod archives (".jar", or ".jar.disabled" when switched off)
// that are regular files of their own and whose name in lower case is not among `names`, neither
// as it is nor switched back on. Everything else there stays. Returns how many were removed.
AppResult<std::size_t> remove_stray_mods(const std::filesystem::path& mods_directory,
                                         const std::set<std::string>& names);

}  // namespace launcher
