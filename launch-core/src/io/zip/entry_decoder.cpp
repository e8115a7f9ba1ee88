/*
 * Picks the decoder for an entry's compression method and hands it the entry's compressed input.
 * Only LZMA also receives the entry's end-marker flag and uncompressed size. Both Zstandard method
 * numbers share one decoder, and any other method fails with a Zip error that names the entry and
 * the method.
 */
#include "io/zip/entry_decoder.hpp"

#include <fmt/format.h>

namespace launch_core::zip {

CoreResult<std::unique_ptr<EntryDecoder>> make_entry_decoder(const ZipEntry& entry, CompressedInput input) {
  switch (entry.method) {
    case method::Stored:
      return make_stored_decoder(std::move(input));
    case method::Deflate:
      return make_inflate_decoder(std::move(input));
    case method::Deflate64:
      return make_deflate64_decoder(std::move(input));
    case method::Bzip2:
      return make_bzip2_decoder(std::move(input));
    case method::Lzma:
      return make_lzma_decoder(std::move(input), (entry.flags & flag::LzmaEndMarker) != 0,
                               entry.uncompressed_size);
    case method::Xz:
      return make_xz_decoder(std::move(input));
    case method::Zstd:
    case method::ZstdLegacy:
      return make_zstd_decoder(std::move(input));
    default:
      return core_fail(core_error::Zip{{fmt::format(
          "cannot open entry \"{}\": unsupported compression method {}", entry.name, entry.method)}});
  }
}

}  // namespace launch_core::zip
