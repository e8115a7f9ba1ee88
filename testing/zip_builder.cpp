/*
 * Assembles ZIP archive bytes in memory for tests. The add_ methods append entries to entries_,
 * and the with_ methods change only the entry added last, so each must follow an add. bytes()
 * writes each entry as a local header, its data and an optional data descriptor, while building
 * the central directory in a separate string. It then appends the central directory, the ZIP64 end
 * record and locator when zip64() was called, and finally the end-of-central-directory record.
 * write() saves the result of bytes() to a file.
 */
#include "testing/zip_builder.hpp"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

namespace testing {
namespace {

// A 32-bit field set to this value tells readers that the real value is in the ZIP64 extra field.
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFF;
constexpr std::uint16_t kDataDescriptorFlag = 1u << 3;
constexpr std::uint16_t kDosDate = 0x0021;  // 1980-01-01
// The high byte 3 marks a Unix host and the low byte is version 4.5, so readers read the external
// attributes as a Unix mode.
constexpr std::uint16_t kMadeByUnix = 3u << 8 | 45;

// These helpers write little-endian, lowest byte first, and drop any higher bits: put16 of 0x0102
// appends 0x02 then 0x01.
void put16(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 2; ++i) out += static_cast<char>(value >> (8 * i));
}
void put32(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}
void put64(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(value >> (8 * i));
}

// Builds the ZIP64 extra field: header ID 1, then 8 bytes per value. For two values the size field
// is 16 and the field is 20 bytes long.
std::string zip64_extra(std::initializer_list<std::uint64_t> values) {
  std::string extra;
  put16(extra, 0x0001);
  put16(extra, values.size() * 8);
  for (auto value : values) put64(extra, value);
  return extra;
}

}  // namespace

std::string deflate_raw(std::string_view content) {
  z_stream stream{};
  // A negative window-bits value gives raw deflate, with no zlib header or Adler-32 trailer.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // deflateBound sizes the buffer so that a single Z_FINISH call can finish the stream.
  std::string out(deflateBound(&stream, content.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  // Trims the buffer to the bytes actually produced.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

std::uint32_t crc32_of(std::string_view content) {
  return static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

ZipBuilder& ZipBuilder::add_stored(std::string name, std::string_view content) {
  return add_compressed(std::move(name), 0, std::string(content), content);
}

ZipBuilder& ZipBuilder::add_deflated(std::string name, std::string_view content) {
  return add_compressed(std::move(name), 8, deflate_raw(content), content);
}

ZipBuilder& ZipBuilder::add_directory(std::string name) {
  // Empty content gives a CRC-32 of 0 and both sizes 0.
  return add_stored(std::move(name), "");
}

ZipBuilder& ZipBuilder::add_compressed(std::string name, std::uint16_t method, std::string data,
                                       std::string_view content) {
  Entry entry;
  entry.name = std::move(name);
  entry.method = method;
  // The CRC-32 and size come from the uncompressed content, not from the stored data.
  entry.crc32 = crc32_of(content);
  entry.data = std::move(data);
  entry.size = content.size();
  entries_.push_back(std::move(entry));
  return *this;
}

ZipBuilder::Entry& ZipBuilder::last() {
  // Calling any with_ method before an add throws here.
  if (entries_.empty()) throw std::logic_error("ZipBuilder: no entry to change");
  return entries_.back();
}

ZipBuilder& ZipBuilder::with_flags(std::uint16_t flags) {
  last().flags = flags;
  return *this;
}

ZipBuilder& ZipBuilder::with_crc32(std::uint32_t crc32) {
  last().crc32 = crc32;
  return *this;
}

ZipBuilder& ZipBuilder::with_data_descriptor() {
  last().data_descriptor = true;
  return *this;
}

ZipBuilder& ZipBuilder::with_unix_mode(std::uint32_t mode) {
  // The mode goes in the upper 16 bits; for example, 0100644 becomes 0x81A40000.
  last().external_attributes = mode << 16;
  return *this;
}

ZipBuilder& ZipBuilder::zip64() {
  zip64_ = true;
  return *this;
}

std::string ZipBuilder::bytes() const {
  std::string out, central;
  for (const Entry& e : entries_) {
    // This is the local header's start, which the central directory records.
    std::uint64_t offset = out.size();
    std::uint16_t flags = e.flags | (e.data_descriptor ? kDataDescriptorFlag : 0);
    std::uint16_t version = zip64_ ? 45 : 20;
    // With a data descriptor the local header leaves sizes and CRC-32 at zero.
    std::uint64_t local_crc = e.data_descriptor ? 0 : e.crc32;
    std::uint64_t local_compressed = e.data_descriptor ? 0 : e.data.size();
    std::uint64_t local_size = e.data_descriptor ? 0 : e.size;
    // The ZIP64 field lists the uncompressed size first. Both values are zero when the entry has a
    // data descriptor.
    std::string local_extra = zip64_ ? zip64_extra({local_size, local_compressed}) : "";

    put32(out, 0x04034b50);
    put16(out, version);
    put16(out, flags);
    put16(out, e.method);
    put16(out, 0);
    put16(out, kDosDate);
    put32(out, local_crc);
    put32(out, zip64_ ? kSaturated32 : local_compressed);
    put32(out, zip64_ ? kSaturated32 : local_size);
    put16(out, e.name.size());
    put16(out, local_extra.size());
    out += e.name;
    out += local_extra;
    out += e.data;
    if (e.data_descriptor) {
      put32(out, 0x08074b50);
      put32(out, e.crc32);
      if (zip64_) {
        put64(out, e.data.size());
        put64(out, e.size);
      } else {
        put32(out, e.data.size());
        put32(out, e.size);
      }
    }

    // The central ZIP64 field carries the uncompressed size, the compressed size and the local
    // header offset, matching the three saturated fields.
    std::string central_extra = zip64_ ? zip64_extra({e.size, e.data.size(), offset}) : "";
    put32(central, 0x02014b50);
    put16(central, kMadeByUnix);
    put16(central, version);
    put16(central, flags);
    put16(central, e.method);
    put16(central, 0);
    put16(central, kDosDate);
    put32(central, e.crc32);
    put32(central, zip64_ ? kSaturated32 : e.data.size());
    put32(central, zip64_ ? kSaturated32 : e.size);
    put16(central, e.name.size());
    put16(central, central_extra.size());
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.external_attributes);
    put32(central, zip64_ ? kSaturated32 : offset);
    central += e.name;
    central += central_extra;
  }

  std::uint64_t central_offset = out.size();
  out += central;
  if (zip64_) {
    std::uint64_t record_offset = out.size();
    put32(out, 0x06064b50);
    // The record size excludes the signature and this field: 56 bytes in total minus 12 gives 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries_.size());
    put64(out, entries_.size());
    put64(out, central.size());
    put64(out, central_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record_offset);
    // This is the total number of disks: a single disk.
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // 0xFFFF tells readers to take the entry counts from the ZIP64 end record.
  put16(out, zip64_ ? 0xFFFF : entries_.size());
  put16(out, zip64_ ? 0xFFFF : entries_.size());
  put32(out, zip64_ ? kSaturated32 : central.size());
  put32(out, zip64_ ? kSaturated32 : central_offset);
  put16(out, 0);
  return out;
}

void ZipBuilder::write(const std::filesystem::path& path) const {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::string content = bytes();
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  // flush() reports the stream state, so a failed open or a failed write also throws here.
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testing
