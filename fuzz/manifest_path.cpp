// A relative path from a downloaded document: the manifest's check, the containment test the file
// synchronisation adds after joining, and the core's own check for archive and index paths. Any
// path one of them lets through must stay below the base directory.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "contained_path.hpp"
#include "inside.hpp"
#include "manifest/path.hpp"

namespace {

void refuse_escape(const char* check, const std::filesystem::path& joined) {
  std::fprintf(stderr, "%s let through a path outside its base: %s\n", check, joined.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path base = "/data/game";

  const std::filesystem::path joined = base / path;
  if (launcher::check_manifest_path(path) && !fuzz::stays_within(base, joined)) {
    refuse_escape("check_manifest_path", joined);
  }
  if (launcher::lies_inside(base, joined) && !fuzz::stays_within(base, joined)) {
    refuse_escape("lies_inside", joined);
  }
  if (auto contained = launch_core::contained_path(base, path);
      contained && !fuzz::stays_within(base, *contained)) {
    refuse_escape("contained_path", *contained);
  }
  return 0;
}
