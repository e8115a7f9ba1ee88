/*
 * Looks up an embedded page file by its exact key, giving null when no file matches.
 */
#include "shell/asset_table.hpp"

#include <algorithm>

namespace shell {

const EmbeddedFile* AssetTable::find(std::string_view key) const {
  const auto it = std::ranges::find(files, key, &EmbeddedFile::key);
  return it == files.end() ? nullptr : &*it;
}

}  // namespace shell
