#include "natives.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include "contained_path.hpp"
#include "io/zip/zip_archive.hpp"

namespace launch_core {
namespace {

constexpr std::size_t kCopyPiece = 8192;

std::error_code last_error() {
  return {errno, std::generic_category()};
}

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

class OutputFile {
 public:
  explicit OutputFile(int fd) : fd_(fd) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
  }

  static CoreResult<OutputFile> create(const std::filesystem::path& path) {
    int fd;
    do fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return io_fail(last_error());
    return CoreResult<OutputFile>(std::in_place, fd);
  }

  CoreResult<void> write(std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return io_fail(last_error());
      }
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
  }

  // Reported, since a failed close can be the first sign that written data was lost.
  CoreResult<void> close() {
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) return io_fail(last_error());
    return {};
  }

 private:
  int fd_;
};

CoreResult<void> extract_file(zip::EntryReader& reader, const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return io_fail(ec);
  auto file = OutputFile::create(path);
  if (!file) return std::unexpected(std::move(file.error()));
  std::array<std::byte, kCopyPiece> piece;
  for (;;) {
    auto read = reader.read(piece);
    if (!read) return std::unexpected(std::move(read.error()));
    if (*read == 0) break;
    auto written = file->write(std::span(piece).first(*read));
    if (!written) return written;
  }
  return file->close();
}

}  // namespace

CoreResult<void> extract_natives(const std::filesystem::path& jar, const std::filesystem::path& target_dir,
                                 std::span<const std::string> exclude) {
  auto archive = zip::ZipArchive::open(jar);
  if (!archive) return std::unexpected(std::move(archive.error()));
  for (const zip::ZipEntry& entry : archive->entries()) {
    auto reader = archive->open_entry(entry);
    if (!reader) return std::unexpected(std::move(reader.error()));
    if (is_skipped(entry.name, exclude)) continue;
    auto path = output_path(entry.name, target_dir);
    if (!path) return std::unexpected(std::move(path.error()));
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
