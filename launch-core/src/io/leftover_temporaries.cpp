/*
 * Sweeps a directory, or its whole tree, and removes the regular files that a predicate marks as
 * leftovers. The standard predicate picks temporary files whose writer process is gone, judged
 * from the writer tag in the name and the file's last write time. Every filesystem error is
 * swallowed, so a sweep never fails.
 */
#include "io/leftover_temporaries.hpp"

#include <system_error>

#include "io/temporary_name.hpp"
#include "io/writer_tag.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;

using IsLeftover = std::function<bool(const fs::directory_entry&)>;

void remove_if_leftover(const fs::directory_entry& entry, const IsLeftover& is_leftover) {
  std::error_code ignored;
  // is_regular_file follows a symbolic link, so the link check keeps a link to a regular file from
  // being removed; the predicate is asked first.
  if (is_leftover(entry) && entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) {
    fs::remove(entry.path(), ignored);
  }
}

}  // namespace

void remove_leftovers(const fs::path& directory, SweepDepth depth, const IsLeftover& is_leftover) {
  std::error_code ec;
  if (depth == SweepDepth::Directory) {
    // At this depth the loop stops at the first iteration error instead of skipping past it.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
      remove_if_leftover(*it, is_leftover);
    return;
  }
  // A folder this user may not read is passed over rather than ending the sweep.
  for (fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    remove_if_leftover(*it, is_leftover);
  }
}

bool is_dead_writers_temporary(const fs::directory_entry& entry) {
  const auto name = entry.path().filename();
  const auto writer = temporary_name_writer(name.native());
  // A name that does not match the temporary pattern is passed over without reading its time.
  if (!writer) return false;
  std::error_code ec;
  const auto last_write = entry.last_write_time(ec);
  // Gone meanwhile, or unreadable: nothing to remove.
  return !ec && !writer_may_run(*writer, last_write);
}

void remove_leftover_temporaries(const fs::path& directory, SweepDepth depth) {
  remove_leftovers(directory, depth, is_dead_writers_temporary);
}

}  // namespace launch_core
