/*
 * Wraps a decoder, counting the bytes it produces and folding them into a running CRC-32. When the
 * decoder reports its end, both values are compared with those the directory records.
 */
#include "io/zip/entry_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "io/zip/zip_data_error.hpp"

namespace launch_core::zip {

EntryReader::EntryReader(const ZipEntry& entry, std::unique_ptr<EntryDecoder> decoder)
    : decoder_(std::move(decoder)), expected_crc32_(entry.crc32), expected_size_(entry.uncompressed_size) {}

CoreResult<std::size_t> EntryReader::read(std::span<std::byte> buffer) {
  if (finished_ || buffer.empty()) return 0;
  // Never decode past the recorded size: a stream that would go on is caught one byte later.
  std::uint64_t remaining = expected_size_ - size_;
  // With 3 bytes left and a 100-byte buffer, 4 bytes are allowed. A stream that goes on then
  // produces a fourth byte and fails the size check below.
  std::size_t allowed = remaining < buffer.size() ? static_cast<std::size_t>(remaining) + 1 : buffer.size();
  auto decoded = decoder_->decode(buffer.first(allowed));
  if (!decoded) return decoded;
  std::size_t n = *decoded;
  // The size is checked before the CRC-32, so a short stream reports a size mismatch.
  if (n == 0) {
    finished_ = true;
    if (size_ != expected_size_) return io_fail(ZipDataError::SizeMismatch);
    if (crc32_ != expected_crc32_) return io_fail(ZipDataError::CrcMismatch);
    return 0;
  }
  size_ += n;
  if (size_ > expected_size_) return io_fail(ZipDataError::SizeMismatch);
  for (std::size_t done = 0; done < n;) {
    // zlib's crc32 takes a uInt length, so the data is fed in slices of at most UINT_MAX bytes.
    auto piece = static_cast<uInt>(std::min<std::size_t>(n - done, UINT_MAX));
    crc32_ = static_cast<std::uint32_t>(
        ::crc32(crc32_, reinterpret_cast<const Bytef*>(buffer.data() + done), piece));
    done += piece;
  }
  return n;
}

}  // namespace launch_core::zip
