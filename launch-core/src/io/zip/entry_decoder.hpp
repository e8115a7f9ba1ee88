#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "core_error.hpp"
#include "io/zip/compressed_input.hpp"
#include "io/zip/zip_entry.hpp"

namespace launch_core::zip {

// Turns an entry's compressed bytes back into its data, piece by piece.
class EntryDecoder {
 public:
  virtual ~EntryDecoder() = default;

  // Fills as much of `out` as it can; 0 only when the compressed stream has ended. Corrupt or
  // truncated streams fail with an I/O error of the zip data category.
  virtual CoreResult<std::size_t> decode(std::span<std::byte> out) = 0;
};

// The decoder for the entry's method; fails with a Zip error for a method we do not decode.
CoreResult<std::unique_ptr<EntryDecoder>> make_entry_decoder(const ZipEntry& entry, CompressedInput input);

// One per method family, each in its own file.
std::unique_ptr<EntryDecoder> make_stored_decoder(CompressedInput input);
CoreResult<std::unique_ptr<EntryDecoder>> make_inflate_decoder(CompressedInput input);
std::unique_ptr<EntryDecoder> make_deflate64_decoder(CompressedInput input);
CoreResult<std::unique_ptr<EntryDecoder>> make_bzip2_decoder(CompressedInput input);
// `size` is the entry's uncompressed size, used when the stream has no end marker.
std::unique_ptr<EntryDecoder> make_lzma_decoder(CompressedInput input, bool end_marker, std::uint64_t size);
CoreResult<std::unique_ptr<EntryDecoder>> make_xz_decoder(CompressedInput input);
CoreResult<std::unique_ptr<EntryDecoder>> make_zstd_decoder(CompressedInput input);

}  // namespace launch_core::zip
