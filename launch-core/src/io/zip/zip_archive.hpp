#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "core_error.hpp"
#include "io/zip/archive_file.hpp"
#include "io/zip/entry_reader.hpp"
#include "io/zip/zip_entry.hpp"

namespace launch_core::zip {

// A ZIP archive on disk: its entries as the central directory lists them, each readable as a
// stream of its decompressed data.
class ZipArchive {
 public:
  // Io when the file cannot be opened; Zip when it is not a ZIP archive we can read.
  static CoreResult<ZipArchive> open(const std::filesystem::path& path);

  // In central directory order.
  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Zip for an entry that cannot be opened: encrypted, compressed by a method we do not decode,
  // or with a local header that is missing or points outside the archive. The reader may outlive
  // the archive.
  CoreResult<EntryReader> open_entry(const ZipEntry& entry) const;

 private:
  ZipArchive(std::shared_ptr<const ArchiveFile> file, std::vector<ZipEntry> entries)
      : file_(std::move(file)), entries_(std::move(entries)) {}

  std::shared_ptr<const ArchiveFile> file_;
  std::vector<ZipEntry> entries_;
};

}  // namespace launch_core::zip
