/*
 * Moves a file that could not be read to a free sibling name built from its own name and the
 * current epoch seconds. The rename refuses to overwrite, so the loop tries the bare stem, then
 * "-2", "-3" and so on. It moves to the next name only on EEXIST and returns an Io error on any
 * other failure.
 */
#include "store/set_aside.hpp"

#include <fcntl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

namespace launcher {
namespace {

long long seconds_since_epoch() {
  using namespace std::chrono;
  // A clock set before the epoch gives 0 rather than a negative number in the name.
  return std::max<long long>(0, duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// A plain rename would replace a file kept aside by an earlier start.
int rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef __APPLE__
  return ::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL);
#else
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#endif
}

}  // namespace

AppResult<std::filesystem::path> set_aside_unreadable(const std::filesystem::path& file) {
  const std::string stem = fmt::format("{}.unreadable-{}", file.filename().native(), seconds_since_epoch());
  for (int n = 1;; ++n) {
    // The first try is "<name>.unreadable-<seconds>", the second "<name>.unreadable-<seconds>-2",
    // and so on.
    const auto kept = file.parent_path() / (n == 1 ? stem : fmt::format("{}-{}", stem, n));
    if (rename_without_replacing(file, kept) == 0) return kept;
    // errno is read straight after the failed rename, before any other call can change it.
    if (errno != EEXIST) return app_fail(std::error_code(errno, std::system_category()));
  }
}

}  // namespace launcher
