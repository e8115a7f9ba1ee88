// Gives z_stream a const input pointer.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "io/zip/entry_decoder.hpp"
#include "io/zip/zip_data_error.hpp"

namespace launch_core::zip {
namespace {

class InflateDecoder final : public EntryDecoder {
 public:
  explicit InflateDecoder(CompressedInput input) : input_(std::move(input)) {}
  InflateDecoder(const InflateDecoder&) = delete;
  InflateDecoder& operator=(const InflateDecoder&) = delete;
  // inflateEnd runs only after a successful init, since only then does stream_ hold zlib state.
  ~InflateDecoder() override {
    if (initialised_) inflateEnd(&stream_);
  }

  // Must succeed before decode is called. make_inflate_decoder checks the result.
  bool init() {
    // Negative window bits: raw deflate, as ZIP stores it, without a zlib header.
    initialised_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
    return initialised_;
  }

  CoreResult<std::size_t> decode(std::span<std::byte> out) override {
    stream_.next_out = reinterpret_cast<Bytef*>(out.data());
    auto wanted = static_cast<uInt>(std::min<std::size_t>(out.size(), UINT_MAX));
    stream_.avail_out = wanted;
    while (stream_.avail_out > 0 && !ended_) {
      // New input is fetched only once zlib has used the previous chunk, which stays valid until
      // the next call to next_chunk.
      if (stream_.avail_in == 0 && !input_.exhausted()) {
        auto chunk = input_.next_chunk();
        if (!chunk) return std::unexpected(std::move(chunk.error()));
        stream_.next_in = reinterpret_cast<const Bytef*>(chunk->data());
        stream_.avail_in = static_cast<uInt>(chunk->size());
      }
      int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        // From here on, ended_ makes every call return 0 without touching zlib.
        ended_ = true;
      } else if (status == Z_BUF_ERROR) {
        // Z_BUF_ERROR only means no progress was possible. It counts as truncation only when no
        // input remains to feed.
        if (input_.exhausted() && stream_.avail_in == 0) return io_fail(ZipDataError::TruncatedData);
      } else if (status == Z_MEM_ERROR) {
        return io_fail(std::make_error_code(std::errc::not_enough_memory));
      } else if (status != Z_OK) {
        return io_fail(ZipDataError::CorruptData);
      }
    }
    // The bytes written by this call. An `out` larger than UINT_MAX is filled only up to UINT_MAX.
    return std::size_t{wanted - stream_.avail_out};
  }

 private:
  CompressedInput input_;
  z_stream stream_{};
  bool initialised_ = false;
  bool ended_ = false;
};

}  // namespace

CoreResult<std::unique_ptr<EntryDecoder>> make_inflate_decoder(CompressedInput input) {
  auto decoder = std::make_unique<InflateDecoder>(std::move(input));
  // init fails when zlib cannot set up its state, reported here as lack of memory.
  if (!decoder->init()) return io_fail(std::make_error_code(std::errc::not_enough_memory));
  return decoder;
}

}  // namespace launch_core::zip
