/*
 * Finds a Zip archive's central directory and parses it into a list of entries. find_directory
 * reads the file's tail and scans it backwards for an end record, then follows a ZIP64 locator
 * just before that record to the ZIP64 end record when there is one. Either way it yields the
 * directory's offset, size and entry count, plus the byte where the directory must stop.
 * read_central_directory checks those bounds and reads the directory in one piece; parse_entry
 * then consumes one record at a time, widening saturated fields from the ZIP64 extra field. Every
 * failure becomes a ZipError, and archives split across disks are refused.
 */
#include "io/zip/central_directory.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "io/zip/entry_name.hpp"
#include "io/zip/little_endian.hpp"

namespace launch_core::zip {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
// These are the fixed parts of each record, before any variable-length name, extra field or
// comment.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
// The comment length is a 16-bit field, so the end record lies within the last 22 + 65,535 bytes
// of the file.
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

// Where the central directory lies, from whichever end record applies.
struct Directory {
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t entries;
  std::uint64_t end;  // the first byte after the space the directory may take
};

// Every structural fault reads as an invalid archive with the reason appended; read failures and
// split archives carry wording of their own.
std::unexpected<ZipError> invalid(std::string_view why) {
  return std::unexpected(ZipError{fmt::format("invalid Zip archive: {}", why)});
}

std::expected<std::vector<std::byte>, ZipError> read_exact(const ArchiveFile& file, std::uint64_t offset,
                                                           std::uint64_t size) {
  // The tests come in this order so that offset + size is never computed: the first test keeps
  // file.size() - offset from wrapping, and the second compares size against it.
  if (offset > file.size() || size > file.size() - offset)
    return invalid("record beyond the end of the file");
  std::vector<std::byte> bytes(size);
  auto read = file.read_at(offset, bytes);
  if (!read)
    return std::unexpected(ZipError{fmt::format("cannot read Zip archive: {}", read.error().message())});
  // A short read means the file ended before its recorded size, for example because it shrank
  // after it was opened.
  if (*read != size) return invalid("file shorter than its size");
  return bytes;
}

std::expected<Directory, ZipError> read_zip64_end(const ArchiveFile& file, std::uint64_t locator_offset) {
  auto locator = read_exact(file, locator_offset, kZip64LocatorSize);
  if (!locator) return std::unexpected(locator.error());
  // Locator fields: the disk holding the ZIP64 end record is at offset 4 and the total disk count
  // at 16. Anything other than disk 0 of at most one disk is a split archive.
  if (load_u32(locator->data() + 4) != 0 || load_u32(locator->data() + 16) > 1)
    return std::unexpected(ZipError{"unsupported Zip archive: split across several disks"});
  std::uint64_t record_offset = load_u64(locator->data() + 8);
  // The ZIP64 end record must end no later than where the locator starts, so its 56 fixed bytes
  // cannot overlap the locator.
  if (record_offset > locator_offset || locator_offset - record_offset < kZip64EndSize)
    return invalid("misplaced ZIP64 end of central directory");
  auto record = read_exact(file, record_offset, kZip64EndSize);
  if (!record) return std::unexpected(record.error());
  const std::byte* p = record->data();
  if (load_u32(p) != kZip64EndSignature) return invalid("missing ZIP64 end of central directory");
  // A disk number of 0 at offset 16, a directory disk of 0 at 20, and entries on this disk (24)
  // equal to the total entries (32) together mean a single-disk archive.
  if (load_u32(p + 16) != 0 || load_u32(p + 20) != 0 || load_u64(p + 24) != load_u64(p + 32))
    return std::unexpected(ZipError{"unsupported Zip archive: split across several disks"});
  // The directory's offset is at 48, its size at 40 and its total entry count at 32. The record's
  // own start bounds the directory, since the directory comes before it.
  return Directory{load_u64(p + 48), load_u64(p + 40), load_u64(p + 32), record_offset};
}

std::expected<Directory, ZipError> find_directory(const ArchiveFile& file) {
  if (file.size() < kEndSize) return invalid("could not find end of central directory");
  // For a 1,000-byte file the whole file is read; for a 1 MB file only its last 65,557 bytes are.
  std::uint64_t tail_size = std::min<std::uint64_t>(file.size(), kEndSize + kMaxCommentSize);
  std::uint64_t tail_offset = file.size() - tail_size;
  auto tail = read_exact(file, tail_offset, tail_size);
  if (!tail) return std::unexpected(tail.error());
  // The last end record whose comment fits in the file; a comment may itself hold the signature.
  for (std::size_t pos = tail->size() - kEndSize + 1; pos-- > 0;) {
    const std::byte* p = tail->data() + pos;
    // A candidate whose comment length would run past the file is a stray signature inside other
    // data, so the scan goes on.
    if (load_u32(p) != kEndSignature || pos + kEndSize + load_u16(p + 20) > tail->size()) continue;
    std::uint64_t end_offset = tail_offset + pos;
    // A ZIP64 locator, when present, sits in the 20 bytes right before the end record. Only its
    // signature is read here; read_zip64_end reads the rest.
    if (end_offset >= kZip64LocatorSize) {
      auto locator = read_exact(file, end_offset - kZip64LocatorSize, 4);
      if (!locator) return std::unexpected(locator.error());
      if (load_u32(locator->data()) == kZip64LocatorSignature)
        return read_zip64_end(file, end_offset - kZip64LocatorSize);
    }
    // End record fields: the disk number is at 4 and the directory's disk at 6, and the entries on
    // this disk (8) must equal the total (10).
    if (load_u16(p + 4) != 0 || load_u16(p + 6) != 0 || load_u16(p + 8) != load_u16(p + 10))
      return std::unexpected(ZipError{"unsupported Zip archive: split across several disks"});
    // The directory's offset is at 16, its size at 12 and its entry count at 10. The end record's
    // own position bounds the directory.
    return Directory{load_u32(p + 16), load_u32(p + 12), load_u16(p + 10), end_offset};
  }
  return invalid("could not find end of central directory");
}

// Replaces the 32-bit fields that are saturated by their values from the ZIP64 extra field.
std::expected<void, ZipError> apply_zip64_extra(ZipEntry& entry, std::span<const std::byte> extra,
                                                bool wide_uncompressed, bool wide_compressed,
                                                bool wide_offset) {
  // Walks the extra field as blocks of a 2-byte id, a 2-byte size and a body. A block whose size
  // exceeds what remains ends the walk, so a malformed tail counts as having no ZIP64 block.
  while (extra.size() >= 4) {
    std::uint16_t id = load_u16(extra.data());
    std::uint16_t size = load_u16(extra.data() + 2);
    if (size > extra.size() - 4) break;
    auto body = extra.subspan(4, size);
    if (id == kZip64ExtraId) {
      // The ZIP64 body holds only the widened values, in the fixed order uncompressed, compressed,
      // offset, and each wanted value takes the next 8 bytes. For example, when only the offset is
      // saturated, the offset is the body's first 8 bytes.
      auto take = [&](std::uint64_t& field, bool wanted) {
        if (!wanted) return true;
        if (body.size() < 8) return false;
        field = load_u64(body.data());
        body = body.subspan(8);
        return true;
      };
      if (!take(entry.uncompressed_size, wide_uncompressed) ||
          !take(entry.compressed_size, wide_compressed) || !take(entry.local_header_offset, wide_offset))
        return invalid(fmt::format("short ZIP64 field for entry \"{}\"", entry.name));
      // Only the first ZIP64 block is used; any later blocks are not read.
      return {};
    }
    extra = extra.subspan(4 + size);
  }
  // A saturated field with no ZIP64 block to widen it has no usable value.
  if (wide_uncompressed || wide_compressed || wide_offset)
    return invalid(fmt::format("missing ZIP64 field for entry \"{}\"", entry.name));
  return {};
}

// Parses the record at the front of `records` and advances the span past it only on success, so
// the caller reads records back to back.
std::expected<ZipEntry, ZipError> parse_entry(std::span<const std::byte>& records) {
  if (records.size() < kCentralSize || load_u32(records.data()) != kCentralSignature)
    return invalid("bad central directory record");
  const std::byte* p = records.data();
  std::size_t name_size = load_u16(p + 28);
  std::size_t extra_size = load_u16(p + 30);
  std::size_t comment_size = load_u16(p + 32);
  // Three 16-bit lengths give at most 46 + 3 × 65,535 bytes, so the sum cannot overflow size_t.
  std::size_t record_size = kCentralSize + name_size + extra_size + comment_size;
  if (record_size > records.size()) return invalid("bad central directory record");

  // The value 0xFFFFFFFF in a 32-bit field means the real value is in the ZIP64 extra field.
  constexpr std::uint32_t kSaturated = 0xFFFFFFFF;
  ZipEntry entry;
  entry.flags = load_u16(p + 8);
  entry.method = load_u16(p + 10);
  entry.crc32 = load_u32(p + 16);
  entry.compressed_size = load_u32(p + 20);
  entry.uncompressed_size = load_u32(p + 24);
  entry.local_header_offset = load_u32(p + 42);
  std::string_view raw_name(reinterpret_cast<const char*>(p + kCentralSize), name_size);
  // The flags decide how the raw name bytes are decoded.
  entry.name = decode_entry_name(raw_name, entry.flags);
  auto widened = apply_zip64_extra(entry, records.subspan(kCentralSize + name_size, extra_size),
                                   entry.uncompressed_size == kSaturated, entry.compressed_size == kSaturated,
                                   entry.local_header_offset == kSaturated);
  if (!widened) return std::unexpected(widened.error());
  records = records.subspan(record_size);
  return entry;
}

}  // namespace

std::expected<std::vector<ZipEntry>, ZipError> read_central_directory(const ArchiveFile& file) {
  auto directory = find_directory(file);
  if (!directory) return std::unexpected(directory.error());
  // The directory must fit between its offset and the end record, or the ZIP64 end record, that
  // describes it.
  if (directory->offset > directory->end || directory->size > directory->end - directory->offset)
    return invalid("central directory beyond its end record");
  // Each record takes at least 46 bytes, so a 460-byte directory holds at most 10 entries. This
  // also bounds the reserve below against an inflated count.
  if (directory->entries > directory->size / kCentralSize)
    return invalid("more entries than the central directory can hold");
  auto bytes = read_exact(file, directory->offset, directory->size);
  if (!bytes) return std::unexpected(bytes.error());

  std::vector<ZipEntry> entries;
  entries.reserve(directory->entries);
  std::span<const std::byte> records(*bytes);
  // Exactly the recorded number of records is parsed; any bytes left after them are ignored.
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    auto entry = parse_entry(records);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace launch_core::zip
