/*
 * Streams a zstd entry's decompressed bytes. decode refills in_ from the CompressedInput one chunk
 * at a time and calls ZSTD_decompressStream until the caller's buffer is full or the data ends.
 * in_ keeps pointing into the current chunk across calls, and frame_done_ records whether the last
 * call finished a frame.
 */
#include <zstd.h>
#include <zstd_errors.h>

#include "io/zip/entry_decoder.hpp"
#include "io/zip/zip_data_error.hpp"

namespace launch_core::zip {
namespace {

class ZstdDecoder final : public EntryDecoder {
 public:
  ZstdDecoder(CompressedInput input, ZSTD_DStream* stream) : input_(std::move(input)), stream_(stream) {}
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;
  ~ZstdDecoder() override { ZSTD_freeDStream(stream_); }

  CoreResult<std::size_t> decode(std::span<std::byte> out) override {
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    while (output.pos < output.size) {
      if (in_.pos == in_.size && !input_.exhausted()) {
        auto chunk = input_.next_chunk();
        if (!chunk) return std::unexpected(std::move(chunk.error()));
        in_ = {chunk->data(), chunk->size(), 0};
      }
      bool input_done = in_.pos == in_.size && input_.exhausted();
      // Data ends cleanly only between frames.
      if (input_done && frame_done_) break;
      std::size_t before = output.pos;
      std::size_t hint = ZSTD_decompressStream(stream_, &output, &in_);
      if (ZSTD_isError(hint)) {
        return ZSTD_getErrorCode(hint) == ZSTD_error_memory_allocation
                   ? io_fail(std::make_error_code(std::errc::not_enough_memory))
                   : io_fail(ZipDataError::CorruptData);
      }
      // ZSTD_decompressStream returns 0 only once a frame is fully decoded and flushed.
      frame_done_ = hint == 0;
      // With no input left, an unfinished frame and no new output, the data stops mid-frame;
      // without this check the loop would never end.
      if (!frame_done_ && input_done && output.pos == before) return io_fail(ZipDataError::TruncatedData);
    }
    return output.pos;
  }

 private:
  CompressedInput input_;
  ZSTD_DStream* stream_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  // Starting false makes an entry with no data at all count as truncated.
  bool frame_done_ = false;
};

}  // namespace

CoreResult<std::unique_ptr<EntryDecoder>> make_zstd_decoder(CompressedInput input) {
  // From here the decoder owns the stream, and its destructor frees it.
  ZSTD_DStream* stream = ZSTD_createDStream();
  if (stream == nullptr) return io_fail(std::make_error_code(std::errc::not_enough_memory));
  return std::make_unique<ZstdDecoder>(std::move(input), stream);
}

}  // namespace launch_core::zip
