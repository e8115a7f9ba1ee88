/*
 * Opens a ZIP archive and its entries. open reads the file and its central directory once and
 * keeps the file behind a shared pointer. open_entry checks an entry's local header, works out
 * where its data starts and hands a CompressedInput bounded to that data to the decoder chosen for
 * the entry. Because each CompressedInput holds its own share of the file, a reader can go on
 * reading after the ZipArchive is gone.
 */
#include "io/zip/zip_archive.hpp"

#include <fmt/format.h>

#include <array>

#include "io/zip/central_directory.hpp"
#include "io/zip/compressed_input.hpp"
#include "io/zip/entry_decoder.hpp"
#include "io/zip/little_endian.hpp"

namespace launch_core::zip {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kLocalSize = 30;

std::unexpected<CoreError> entry_fail(const ZipEntry& entry, std::string_view why) {
  return core_fail(core_error::Zip{{fmt::format("cannot open entry \"{}\": {}", entry.name, why)}});
}

}  // namespace

CoreResult<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  auto file = ArchiveFile::open(path);
  if (!file) return io_fail(file.error());
  auto entries = read_central_directory(*file);
  if (!entries) return core_fail(core_error::Zip{std::move(entries.error())});
  return ZipArchive(std::make_shared<const ArchiveFile>(std::move(*file)), std::move(*entries));
}

CoreResult<EntryReader> ZipArchive::open_entry(const ZipEntry& entry) const {
  if (entry.encrypted()) return entry_fail(entry, "it is encrypted");

  // Only the local header's own name and extra lengths matter: sizes and CRC-32 come from the
  // central directory, since entries written with a data descriptor leave them out here.
  std::array<std::byte, kLocalSize> header;
  auto read = file_->read_at(entry.local_header_offset, header);
  if (!read) return entry_fail(entry, read.error().message());
  // A read shorter than 30 bytes means the header would run past the end of the file.
  if (*read != header.size() || load_u32(header.data()) != kLocalSignature)
    return entry_fail(entry, "missing local header");
  // The data starts after the 30 fixed bytes, the name (length at offset 26) and the extra field
  // (length at offset 28). For example, a header at 1000 with an 8-byte name and no extra field
  // puts the data at 1038.
  std::uint64_t data_offset =
      entry.local_header_offset + kLocalSize + load_u16(header.data() + 26) + load_u16(header.data() + 28);
  // Two comparisons keep offset plus size from overflowing: once data_offset is known to be within
  // the file, size() - data_offset cannot wrap.
  if (data_offset > file_->size() || entry.compressed_size > file_->size() - data_offset)
    return entry_fail(entry, "data beyond the end of the archive");

  auto decoder = make_entry_decoder(entry, CompressedInput(file_, data_offset, entry.compressed_size));
  if (!decoder) return std::unexpected(std::move(decoder.error()));
  return EntryReader(entry, std::move(*decoder));
}

}  // namespace launch_core::zip
