#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core_error.hpp"
#include "io/zip/entry_decoder.hpp"
#include "io/zip/zip_entry.hpp"

namespace launch_core::zip {

// Reads one entry's data in pieces, decompressed, and checks it against the size and CRC-32 that
// the central directory records once the data ends.
class EntryReader {
 public:
  EntryReader(const ZipEntry& entry, std::unique_ptr<EntryDecoder> decoder);

  // Fills up to `buffer.size()` bytes; 0 at the end, returned only once the checks have passed
  // (and for an empty buffer).
  // Failures are I/O errors: the operating system's, or of the zip data category (corrupt or
  // truncated data, wrong size, CRC-32 mismatch).
  CoreResult<std::size_t> read(std::span<std::byte> buffer);

 private:
  std::unique_ptr<EntryDecoder> decoder_;
  std::uint32_t expected_crc32_;
  std::uint64_t expected_size_;
  std::uint32_t crc32_ = 0;
  std::uint64_t size_ = 0;
  bool finished_ = false;
};

}  // namespace launch_core::zip
