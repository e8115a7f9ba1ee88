/*
 * Decodes a bzip2-compressed Zip entry through libbz2, pulling compressed chunks from a
 * CompressedInput whenever the decoder's input runs dry. make_bzip2_decoder builds the decoder and
 * initialises it. Each decode call fills as much of the caller's buffer as the stream yields and
 * reports how many bytes it wrote; the stream's end marker ends the entry.
 */
#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "io/zip/entry_decoder.hpp"
#include "io/zip/zip_data_error.hpp"

namespace launch_core::zip {
namespace {

class Bzip2Decoder final : public EntryDecoder {
 public:
  explicit Bzip2Decoder(CompressedInput input) : input_(std::move(input)) {}
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;
  // Ends the stream only when init succeeded, since a failed init leaves nothing to free.
  ~Bzip2Decoder() override {
    if (initialised_) BZ2_bzDecompressEnd(&stream_);
  }

  bool init() {
    // The arguments 0, 0 ask for normal memory use and no diagnostics.
    initialised_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
    return initialised_;
  }

  CoreResult<std::size_t> decode(std::span<std::byte> out) override {
    // avail_out is unsigned, so a larger buffer is filled at most UINT_MAX bytes per call.
    auto wanted = static_cast<unsigned>(std::min<std::size_t>(out.size(), UINT_MAX));
    stream_.next_out = reinterpret_cast<char*>(out.data());
    stream_.avail_out = wanted;
    while (stream_.avail_out > 0 && !ended_) {
      // Fetches a new chunk only once libbz2 has used up the last one.
      if (stream_.avail_in == 0 && !input_.exhausted()) {
        auto chunk = input_.next_chunk();
        if (!chunk) return std::unexpected(std::move(chunk.error()));
        // libbz2 takes a non-const pointer but only reads through it.
        stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(chunk->data()));
        stream_.avail_in = static_cast<unsigned>(chunk->size());
      }
      unsigned room = stream_.avail_out;
      int status = BZ2_bzDecompress(&stream_);
      if (status == BZ_STREAM_END) {
        ended_ = true;
      } else if (status == BZ_OK && stream_.avail_out == room && stream_.avail_in == 0 &&
                 input_.exhausted()) {
        return io_fail(ZipDataError::TruncatedData);
      } else if (status == BZ_MEM_ERROR) {
        return io_fail(std::make_error_code(std::errc::not_enough_memory));
      } else if (status != BZ_OK) {
        return io_fail(ZipDataError::CorruptData);
      }
    }
    // The bytes written by this call; 0 once the stream has ended.
    return std::size_t{wanted - stream_.avail_out};
  }

 private:
  CompressedInput input_;
  bz_stream stream_{};
  bool initialised_ = false;
  bool ended_ = false;
};

}  // namespace

CoreResult<std::unique_ptr<EntryDecoder>> make_bzip2_decoder(CompressedInput input) {
  auto decoder = std::make_unique<Bzip2Decoder>(std::move(input));
  // Every init failure is reported as a lack of memory.
  if (!decoder->init()) return io_fail(std::make_error_code(std::errc::not_enough_memory));
  return decoder;
}

}  // namespace launch_core::zip
