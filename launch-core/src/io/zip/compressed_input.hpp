#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core_error.hpp"
#include "io/zip/archive_file.hpp"

namespace launch_core::zip {

// The compressed bytes of one entry, handed out in buffered chunks.
class CompressedInput {
 public:
  CompressedInput(std::shared_ptr<const ArchiveFile> file, std::uint64_t offset, std::uint64_t size);

  // The next chunk; empty once every byte has been handed out. A chunk stays valid until the next
  // call. A file that ends before the entry's data does is reported as truncated data.
  CoreResult<std::span<const std::byte>> next_chunk();

  // Reads straight into `out`, bypassing the buffer; 0 once every byte has been handed out.
  CoreResult<std::size_t> read_into(std::span<std::byte> out);

  bool exhausted() const { return remaining_ == 0; }

 private:
  std::shared_ptr<const ArchiveFile> file_;
  std::uint64_t offset_;
  std::uint64_t remaining_;
  std::vector<std::byte> buffer_;
};

}  // namespace launch_core::zip
