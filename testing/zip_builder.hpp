#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

// Builds small ZIP archives (jars) for tests: stored and deflated entries, data compressed
// elsewhere under any method number, and the odd shapes tests need: flags such as the encryption
// bit, a wrong CRC-32, data descriptors, Unix attributes, ZIP64 records.
class ZipBuilder {
 public:
  ZipBuilder& add_stored(std::string name, std::string_view content);
  ZipBuilder& add_deflated(std::string name, std::string_view content);
  // A stored entry without data; `name` should end with "/".
  ZipBuilder& add_directory(std::string name);
  // `data` is already compressed by `method` and decompresses to `content`.
  ZipBuilder& add_compressed(std::string name, std::uint16_t method, std::string data,
                             std::string_view content);

  // These change the entry added last.
  ZipBuilder& with_flags(std::uint16_t flags);
  ZipBuilder& with_crc32(std::uint32_t crc32);
  // Sizes and CRC-32 after the data instead of in the local header.
  ZipBuilder& with_data_descriptor();
  // A Unix mode (type and permission bits) in the external attributes, as Unix tools write it.
  ZipBuilder& with_unix_mode(std::uint32_t mode);

  // Writes every size and offset through ZIP64 fields and end records.
  ZipBuilder& zip64();

  std::string bytes() const;
  // Creates or replaces the file; throws when it cannot be written (tests only).
  void write(const std::filesystem::path& path) const;

 private:
  struct Entry {
    std::string name;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc32 = 0;
    std::string data;
    std::uint64_t size = 0;
    bool data_descriptor = false;
    std::uint32_t external_attributes = 0;
  };

  Entry& last();

  std::vector<Entry> entries_;
  bool zip64_ = false;
};

// Raw deflate (no zlib header), as ZIP entries hold it.
std::string deflate_raw(std::string_view content);

std::uint32_t crc32_of(std::string_view content);

}  // namespace testing
