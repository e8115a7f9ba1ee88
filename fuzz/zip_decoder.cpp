// One entry's compressed bytes straight into the decoder of a method, the first input byte
// choosing which, so the fuzzer works on the streams themselves (our Deflate64 inflater above all)
// rather than on the container around them.
#include <array>
#include <memory>
#include <string_view>

#include "io/zip/archive_file.hpp"
#include "io/zip/compressed_input.hpp"
#include "io/zip/entry_decoder.hpp"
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

// Output taken from one stream: four times Deflate64's window, past which a decoder has shown what
// it does with the input.
constexpr std::size_t kOutputLimit = 256 << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Method method = kMethods[data[0] % kMethods.size()];
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto path = fuzz::scratch_root() / "entry.bin";
  fuzz::write_file(path, stream);

  auto file = zip::ArchiveFile::open(path);
  if (!file) return 0;
  auto shared = std::make_shared<const zip::ArchiveFile>(std::move(*file));
  // The LZMA decoder without an end marker stops at the recorded size; any size serves.
  const zip::ZipEntry entry{
      .name = "entry", .method = method.number, .flags = method.flags, .uncompressed_size = 65536};
  auto decoder = zip::make_entry_decoder(entry, zip::CompressedInput(shared, 0, stream.size()));
  if (!decoder) return 0;
  std::array<std::byte, 16384> piece;
  for (std::size_t total = 0; total < kOutputLimit;) {
    auto n = (*decoder)->decode(piece);
    if (!n || *n == 0) break;
    total += *n;
  }
  return 0;
}
