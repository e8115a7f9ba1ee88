/*
 * Unpacks a zip jar into a directory. extract_natives walks the entries in archive order,
 * is_skipped drops META-INF and excluded prefixes, output_path turns a name into a contained
 * target path, and extract_file streams one entry through a FileReplacement. Any error stops the
 * walk and leaves the entries already written in place.
 */
#include "natives.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "contained_path.hpp"
#include "io/file_replacement.hpp"
#include "io/zip/zip_archive.hpp"

namespace launch_core {
namespace {

// Bytes copied per read; the copy loop ends on a read of zero.
constexpr std::size_t kCopyPiece = 8192;

bool is_skipped(std::string_view name, std::span<const std::string> exclude) {
  return name.starts_with("META-INF/") ||
         std::ranges::any_of(exclude, [&](const std::string& prefix) { return name.starts_with(prefix); });
}

// Where an entry goes below the target directory, or none for an entry to skip. The path checks
// come first, so a NUL-bearing name that would also climb out is refused rather than skipped.
CoreResult<std::optional<std::filesystem::path>> output_path(std::string_view name,
                                                             const std::filesystem::path& target_dir) {
  auto path = contained_path(target_dir, name);
  if (!path) return std::unexpected(std::move(path.error()));
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return std::move(*path);
}

CoreResult<void> extract_file(zip::EntryReader& reader, const std::filesystem::path& path) {
  std::error_code ec;
  // Parent folders are made here because a jar need not list directory entries before the files
  // inside them.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return io_fail(ec);
  FileReplacement file(path);
  if (auto error = file.open()) return io_fail(error);
  std::array<char, kCopyPiece> piece;
  for (;;) {
    auto read = reader.read(std::as_writable_bytes(std::span(piece)));
    if (!read) return std::unexpected(std::move(read.error()));
    if (*read == 0) break;
    if (auto error = file.write(std::string_view(piece.data(), *read))) return io_fail(error);
  }
  // The data is synced before commit. Returning early at any step skips commit, so the target file
  // is not replaced.
  if (auto error = file.sync()) return io_fail(error);
  if (auto error = file.commit()) return io_fail(error);
  return {};
}

}  // namespace

CoreResult<void> extract_natives(const std::filesystem::path& jar, const std::filesystem::path& target_dir,
                                 std::span<const std::string> exclude) {
  auto archive = zip::ZipArchive::open(jar);
  if (!archive) return std::unexpected(std::move(archive.error()));
  for (const zip::ZipEntry& entry : archive->entries()) {
    // Each entry is opened before the skip test, so an entry that cannot be opened fails the
    // extraction even if it would be skipped.
    auto reader = archive->open_entry(entry);
    if (!reader) return std::unexpected(std::move(reader.error()));
    if (is_skipped(entry.name, exclude)) continue;
    auto path = output_path(entry.name, target_dir);
    if (!path) return std::unexpected(std::move(path.error()));
    // An empty optional marks a NUL-bearing name, which is skipped without error.
    if (!*path) continue;
    if (entry.is_directory()) {
      std::error_code ec;
      std::filesystem::create_directories(**path, ec);
      if (ec) return io_fail(ec);
      continue;
    }
    auto extracted = extract_file(*reader, **path);
    if (!extracted) return extracted;
  }
  return {};
}

}  // namespace launch_core
