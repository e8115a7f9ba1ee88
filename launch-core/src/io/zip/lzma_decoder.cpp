#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "io/zip/entry_decoder.hpp"
#include "io/zip/little_endian.hpp"
#include "io/zip/zip_data_error.hpp"

namespace launch_core::zip {
namespace {

// The dictionary is allocated as the stream's header asks, before any data is decoded: without a
// ceiling a few bytes of a hostile archive cost gigabytes. The presets of the usual tools stay far
// below it (the largest, xz -9 and 7-Zip's ultra, use 64 MiB).
constexpr std::uint64_t kMemoryLimit = 256u << 20;

// Both LZMA forms go through liblzma: XZ entries are whole .xz streams, while an LZMA entry is a
// raw LZMA1 stream behind a small ZIP header, which we turn into the header of the legacy .lzma
// format so that liblzma's decoder for that format reads it.
class LzmaDecoder final : public EntryDecoder {
 public:
  enum class Format { Xz, Lzma };

  // `lzma_size` goes into the .lzma header: the uncompressed size, or all ones for a stream
  // closed by an end marker.
  LzmaDecoder(CompressedInput input, Format format, std::uint64_t lzma_size)
      : input_(std::move(input)), format_(format), lzma_size_(lzma_size) {}
  LzmaDecoder(const LzmaDecoder&) = delete;
  LzmaDecoder& operator=(const LzmaDecoder&) = delete;
  ~LzmaDecoder() override { lzma_end(&stream_); }

  bool init_xz() { return lzma_stream_decoder(&stream_, kMemoryLimit, 0) == LZMA_OK; }

  CoreResult<std::size_t> decode(std::span<std::byte> out) override {
    if (format_ == Format::Lzma && !header_read_) {
      auto started = start_lzma();
      if (!started) return std::unexpected(std::move(started.error()));
    }
    stream_.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    stream_.avail_out = out.size();
    while (stream_.avail_out > 0 && !ended_) {
      if (stream_.avail_in == 0) {
        if (!rest_.empty()) {
          feed(rest_);
          rest_ = {};
        } else if (!input_.exhausted()) {
          auto chunk = input_.next_chunk();
          if (!chunk) return std::unexpected(std::move(chunk.error()));
          feed(*chunk);
        }
      }
      lzma_action action = stream_.avail_in == 0 && input_.exhausted() ? LZMA_FINISH : LZMA_RUN;
      switch (lzma_code(&stream_, action)) {
        case LZMA_OK:
          break;
        case LZMA_STREAM_END:
          ended_ = true;
          break;
        case LZMA_BUF_ERROR:
          return io_fail(ZipDataError::TruncatedData);
        case LZMA_MEM_ERROR:
        case LZMA_MEMLIMIT_ERROR:
          return io_fail(std::make_error_code(std::errc::not_enough_memory));
        default:
          return io_fail(ZipDataError::CorruptData);
      }
    }
    return out.size() - stream_.avail_out;
  }

 private:
  void feed(std::span<const std::byte> bytes) {
    stream_.next_in = reinterpret_cast<const std::uint8_t*>(bytes.data());
    stream_.avail_in = bytes.size();
  }

  // The ZIP header: version (2 bytes), size of the properties (2 bytes, always 5), then the
  // properties: one byte of lc/lp/pb and the dictionary size. The .lzma header is the same five
  // bytes followed by the uncompressed size, all ones when an end marker closes the stream.
  CoreResult<void> start_lzma() {
    header_read_ = true;
    auto chunk = input_.next_chunk();
    if (!chunk) return std::unexpected(std::move(chunk.error()));
    constexpr std::size_t kZipHeaderSize = 4;
    constexpr std::size_t kPropertiesSize = 5;
    if (chunk->size() < kZipHeaderSize) return io_fail(ZipDataError::TruncatedData);
    if (load_u16(chunk->data() + 2) != kPropertiesSize) return io_fail(ZipDataError::CorruptData);
    if (chunk->size() < kZipHeaderSize + kPropertiesSize) return io_fail(ZipDataError::TruncatedData);
    std::copy_n(chunk->data() + kZipHeaderSize, kPropertiesSize, alone_header_.begin());
    for (std::size_t i = 0; i < 8; ++i)
      alone_header_[kPropertiesSize + i] = static_cast<std::byte>(lzma_size_ >> (8 * i));
    if (lzma_alone_decoder(&stream_, kMemoryLimit) != LZMA_OK)
      return io_fail(std::make_error_code(std::errc::not_enough_memory));
    feed(alone_header_);
    rest_ = chunk->subspan(kZipHeaderSize + kPropertiesSize);
    return {};
  }

  CompressedInput input_;
  Format format_;
  std::uint64_t lzma_size_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  std::array<std::byte, 13> alone_header_{};
  std::span<const std::byte> rest_;
  bool header_read_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<EntryDecoder> make_lzma_decoder(CompressedInput input, bool end_marker, std::uint64_t size) {
  return std::make_unique<LzmaDecoder>(std::move(input), LzmaDecoder::Format::Lzma,
                                       end_marker ? UINT64_MAX : size);
}

CoreResult<std::unique_ptr<EntryDecoder>> make_xz_decoder(CompressedInput input) {
  auto decoder = std::make_unique<LzmaDecoder>(std::move(input), LzmaDecoder::Format::Xz, 0);
  if (!decoder->init_xz()) return io_fail(std::make_error_code(std::errc::not_enough_memory));
  return decoder;
}

}  // namespace launch_core::zip
