// One entry's compressed bytes straight into the decoder of a method, the first input byte
// choosing which (and the size of the pieces asked for on the second reading), so the fuzzer works
// on the streams themselves (our Deflate64 inflater above all) rather than on the container around
// them.
//
// A stream that ends is read a second time through the entry reader, in pieces of another size,
// with the length and CRC-32 of the first reading declared: it must give the same bytes and end
// cleanly, and with a declared length one byte off either way it must fail. A stream that fails
// must not end cleanly the second time, and the bytes of both readings agree as far as both go. A stored
// entry is its own data.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/zip/archive_file.hpp"
#include "io/zip/compressed_input.hpp"
#include "io/zip/entry_decoder.hpp"
#include "io/zip/entry_reader.hpp"
#include "io/zip/zip_entry.hpp"
#include "scratch_file.hpp"

namespace zip = launch_core::zip;

namespace {

struct Method {
  std::uint16_t number;
  std::uint16_t flags;
};

constexpr std::array kMethods{
    Method{zip::method::Deflate64, 0}, Method{zip::method::Stored, 0},
    Method{zip::method::Deflate, 0},   Method{zip::method::Bzip2, 0},
    Method{zip::method::Lzma, 0},      Method{zip::method::Lzma, zip::flag::LzmaEndMarker},
    Method{zip::method::Zstd, 0},      Method{zip::method::ZstdLegacy, 0},
    Method{zip::method::Xz, 0},
};

// Sizes of the pieces asked for on the second reading, against the first one's 16384: odd ones
// that split the decoders' own blocks and windows anywhere.
constexpr std::array<std::size_t, 5> kSecondPieces{1, 7, 509, 4093, 70001};

// Output taken from one stream: four times Deflate64's window, past which a decoder has shown what
// it does with the input.
constexpr std::size_t kOutputLimit = 256 << 10;

struct Reading {
  std::string bytes;
  enum { Ended, Failed, Cut } end = Cut;
};

// Everything `read` gives in pieces of `piece` bytes, up to kOutputLimit.
template <typename Read>
Reading read_all(Read&& read, std::size_t piece) {
  Reading reading;
  std::vector<std::byte> buffer(piece);
  while (reading.bytes.size() < kOutputLimit) {
    auto n = read(std::span(buffer));
    if (!n) {
      reading.end = Reading::Failed;
      break;
    }
    if (*n == 0) {
      reading.end = Reading::Ended;
      break;
    }
    reading.bytes.append(reinterpret_cast<const char*>(buffer.data()), *n);
  }
  return reading;
}

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Method method = kMethods[data[0] % kMethods.size()];
  const std::size_t second_piece = kSecondPieces[data[0] / kMethods.size() % kSecondPieces.size()];
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto path = fuzz::scratch_root() / "entry.bin";
  fuzz::write_file(path, stream);

  auto file = zip::ArchiveFile::open(path);
  if (!file) return 0;
  auto shared = std::make_shared<const zip::ArchiveFile>(std::move(*file));
  // The LZMA decoder without an end marker stops at the recorded size; any size serves.
  const zip::ZipEntry entry{
      .name = "entry", .method = method.number, .flags = method.flags, .uncompressed_size = 65536};
  const auto decoder = [&] {
    return zip::make_entry_decoder(entry, zip::CompressedInput(shared, 0, stream.size()));
  };

  auto first_decoder = decoder();
  if (!first_decoder) return 0;
  const Reading first = read_all([&](auto out) { return (*first_decoder)->decode(out); }, 16384);
  if (first.end == Reading::Cut) return 0;
  if (method.number == zip::method::Stored && first.end == Reading::Ended && first.bytes != stream) {
    fail("a stored entry decoded to other bytes than its own");
  }

  // The declared length, then one byte short of what the stream gives and one byte past it.
  zip::ZipEntry declared = entry;
  declared.uncompressed_size = first.end == Reading::Ended ? first.bytes.size() : UINT64_MAX;
  declared.crc32 = static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(first.bytes.data()), static_cast<uInt>(first.bytes.size())));
  for (const int off : {0, -1, 1}) {
    if (first.end == Reading::Failed && off != 0) break;  // a stream that fails has no length
    if (declared.uncompressed_size == 0 && off < 0) continue;
    zip::ZipEntry stated = declared;
    stated.uncompressed_size += static_cast<std::uint64_t>(off);
    auto second_decoder = decoder();
    if (!second_decoder) fail("a decoder made once could not be made again");
    zip::EntryReader reader(stated, std::move(*second_decoder));
    const Reading second = read_all([&](auto out) { return reader.read(out); }, second_piece);
    const bool same_start = first.bytes.starts_with(second.bytes) || second.bytes.starts_with(first.bytes);
    if (!same_start) fail("the stream decoded to other bytes in pieces of another size");
    if (first.end == Reading::Failed && second.end == Reading::Ended) {
      fail("a stream that failed ended cleanly in pieces of another size");
    }
    if (first.end == Reading::Ended && off == 0 &&
        (second.end != Reading::Ended || second.bytes != first.bytes)) {
      fail("the entry reader did not give back the declared length and bytes");
    }
    if (first.end == Reading::Ended && off != 0 && second.end != Reading::Failed) {
      fail("the entry reader ended cleanly on a length other than the declared one");
    }
  }
  return 0;
}
