#include "leftover_files.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "io/leftover_temporaries.hpp"
#include "io/writer_tag.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using launch_core::is_writer_tag;
using launch_core::SweepDepth;

// The names that earlier versions gave a store's temporary file: "account.tmp", then
// "account.<digits>-<digits>.tmp", and the same for "settings" and "state".
bool is_old_store_temporary(std::string_view name) {
  constexpr std::array<std::string_view, 3> stems = {"account.", "settings.", "state."};
  constexpr std::string_view suffix = "tmp";
  const auto stem = std::ranges::find_if(stems, [&](std::string_view s) { return name.starts_with(s); });
  if (stem == stems.end() || !name.ends_with(suffix)) return false;
  name = name.substr(stem->size(), name.size() - stem->size() - suffix.size());
  if (name.empty()) return true;
  if (!name.ends_with('.')) return false;
  name.remove_suffix(1);
  return is_writer_tag(name);
}

}  // namespace

void remove_leftover_files(const fs::path& data_dir) {
  // One pass beside the stores, for both kinds of name.
  launch_core::remove_leftovers(data_dir, SweepDepth::Directory, [](const fs::directory_entry& entry) {
    return launch_core::is_dead_writers_temporary(entry) ||
           is_old_store_temporary(entry.path().filename().native());
  });
  for (const char* tree : {"cache", "minecraft", "instance"})
    launch_core::remove_leftover_temporaries(data_dir / tree, SweepDepth::Tree);
}

}  // namespace launcher
