/*
 * Serves one entry's compressed byte range from a shared archive file, keeping the next file
 * offset and the count of bytes left so that no read goes past the entry. next_chunk reads through
 * an internal buffer, and read_into fills the caller's span directly. Both advance the same offset
 * and count, so the two can be mixed.
 */
#include "io/zip/compressed_input.hpp"

#include <algorithm>

#include "io/zip/zip_data_error.hpp"

namespace launch_core::zip {
namespace {

// Large enough that the system call per chunk is lost in the decompression work.
constexpr std::size_t kChunkSize = 64 * 1024;

}  // namespace

CompressedInput::CompressedInput(std::shared_ptr<const ArchiveFile> file, std::uint64_t offset,
                                 std::uint64_t size)
    : file_(std::move(file)), offset_(offset), remaining_(size) {}

CoreResult<std::size_t> CompressedInput::read_into(std::span<std::byte> out) {
  // Clamps the read to what is left of the entry. With 10 bytes left and a 64 KiB span, only 10
  // bytes are requested.
  auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining_));
  if (wanted == 0) return 0;
  auto read = file_->read_at(offset_, out.first(wanted));
  if (!read) return io_fail(read.error());
  // A zero-byte read while entry bytes remain means the file ended early.
  if (*read == 0) return io_fail(ZipDataError::TruncatedData);
  offset_ += *read;
  remaining_ -= *read;
  return *read;
}

CoreResult<std::span<const std::byte>> CompressedInput::next_chunk() {
  // The buffer is sized once, to the smaller of the chunk size and the entry size, so a 100-byte
  // entry gets a 100-byte buffer.
  if (buffer_.empty())
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, remaining_)));
  auto read = read_into(buffer_);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::span<const std::byte>(buffer_).first(*read);
}

}  // namespace launch_core::zip
