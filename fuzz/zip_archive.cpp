// A whole archive as a server might send a jar: every entry read to its end (each decompression
// method, sizes and CRC-32 checked), then the archive unpacked entry by entry into a folder of its
// own, after which nothing may have been written beside that folder.
#include "io/zip/zip_archive.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "natives.hpp"
#include "scratch_file.hpp"

namespace fs = std::filesystem;

namespace {

// Decompressed bytes read from one entry before moving on: enough for any seed, and it keeps a
// small input that inflates hugely from turning into a slow one.
constexpr std::size_t kEntryLimit = 4 << 20;

void read_every_entry(const launch_core::zip::ZipArchive& archive) {
  std::array<std::byte, 16384> piece;
  for (const auto& entry : archive.entries()) {
    auto reader = archive.open_entry(entry);
    if (!reader) continue;
    for (std::size_t total = 0; total < kEntryLimit;) {
      auto n = reader->read(piece);
      if (!n || *n == 0) break;
      total += *n;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& root = fuzz::scratch_root();
  const fs::path jar = root / "input.jar";
  // The extraction target sits alone inside a jail folder, so an escape shows as a name beside it.
  const fs::path jail = root / "jail";
  const fs::path target = jail / "natives";
  fuzz::write_file(jar, std::string_view(reinterpret_cast<const char*>(data), size));

  auto archive = launch_core::zip::ZipArchive::open(jar);
  if (!archive) return 0;
  read_every_entry(*archive);

  fs::create_directories(target);
  (void)launch_core::extract_natives(jar, target, {});
  // "../x" would land in the jail, "../../x" in the scratch root beside the input.
  for (const fs::path& folder : {jail, root}) {
    for (const auto& item : fs::directory_iterator(folder)) {
      if (item.path() != target && item.path() != jail && item.path() != jar) {
        std::fprintf(stderr, "extraction wrote outside its folder: %s\n", item.path().c_str());
        std::abort();
      }
    }
  }
  fs::remove_all(jail);
  return 0;
}
