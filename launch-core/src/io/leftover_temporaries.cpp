#include "io/leftover_temporaries.hpp"

#include <system_error>

#include "io/temporary_name.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;

void remove_if_leftover(const fs::directory_entry& entry) {
  std::error_code ignored;
  if (is_temporary_name(entry.path().filename().native()) && entry.is_regular_file(ignored) &&
      !entry.is_symlink(ignored)) {
    fs::remove(entry.path(), ignored);
  }
}

}  // namespace

void remove_leftover_temporaries(const fs::path& directory, SweepDepth depth) {
  std::error_code ec;
  if (depth == SweepDepth::Directory) {
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
      remove_if_leftover(*it);
    return;
  }
  // A folder this user may not read is passed over rather than ending the sweep.
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    remove_if_leftover(*it);
  }
}

}  // namespace launch_core
