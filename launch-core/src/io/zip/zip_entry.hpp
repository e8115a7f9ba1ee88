#pragma once

#include <cstdint>
#include <string>

namespace launch_core::zip {

// Compression methods by their number in the ZIP format.
namespace method {
inline constexpr std::uint16_t Stored = 0;
inline constexpr std::uint16_t Deflate = 8;
inline constexpr std::uint16_t Deflate64 = 9;
inline constexpr std::uint16_t Bzip2 = 12;
inline constexpr std::uint16_t Lzma = 14;
// The number first given to zstd, still written by some tools.
inline constexpr std::uint16_t ZstdLegacy = 20;
inline constexpr std::uint16_t Zstd = 93;
inline constexpr std::uint16_t Xz = 95;
}  // namespace method

// General-purpose flag bits.
namespace flag {
inline constexpr std::uint16_t Encrypted = 1u << 0;
// LZMA only: the stream ends with an end marker, so its size need not be known.
inline constexpr std::uint16_t LzmaEndMarker = 1u << 1;
// Sizes and CRC-32 follow the data instead of sitting in the local header.
inline constexpr std::uint16_t DataDescriptor = 1u << 3;
inline constexpr std::uint16_t StrongEncryption = 1u << 6;
inline constexpr std::uint16_t Utf8Name = 1u << 11;
}  // namespace flag

// One entry as the central directory records it (sizes already widened from ZIP64 fields).
struct ZipEntry {
  std::string name;  // UTF-8
  std::uint16_t method = method::Stored;
  std::uint16_t flags = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;

  bool encrypted() const { return (flags & (flag::Encrypted | flag::StrongEncryption)) != 0; }
  bool is_directory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

}  // namespace launch_core::zip
