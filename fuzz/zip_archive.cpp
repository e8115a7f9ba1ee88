// A whole archive as a server might send a jar: every entry read to its end (each decompression
// method, sizes and CRC-32 checked; an entry that reads through gives exactly its recorded size),
// then the archive unpacked into a folder of its own. The unpacking runs with a jail folder as the
// root of the file system, so that a name that climbs any number of levels or starts with "/"
// still lands in the jail, and the jail, walked whole afterwards, may hold nothing but the input
// and the extraction folder.
#include "io/zip/zip_archive.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "natives.hpp"
#include "scratch_file.hpp"

namespace fs = std::filesystem;

namespace {

// Decompressed bytes read from one entry before moving on: enough for any seed, and it keeps a
// small input that inflates hugely from turning into a slow one.
constexpr std::size_t kEntryLimit = 4 << 20;

[[noreturn]] void fail(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail);
  std::abort();
}

void read_every_entry(const launch_core::zip::ZipArchive& archive) {
  std::array<std::byte, 16384> piece;
  for (const auto& entry : archive.entries()) {
    auto reader = archive.open_entry(entry);
    if (!reader) continue;
    for (std::size_t total = 0; total < kEntryLimit;) {
      auto n = reader->read(piece);
      if (!n) break;
      if (*n == 0) {
        if (total != entry.uncompressed_size)
          fail("an entry read through at another size", entry.name.c_str());
        break;
      }
      total += *n;
    }
  }
}

// The real root and working folder, to come back to from a jail.
struct Outside {
  int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
};

const Outside& outside() {
  static const Outside folders;
  return folders;
}

// While it lives, `folder` is the root of the file system. The working folder stays outside it,
// so the fuzzer's own files (new inputs, crashes) still go where they should.
class Jail {
 public:
  explicit Jail(const fs::path& folder) {
    if (::chroot(folder.c_str()) != 0) fail("entering the jail", std::strerror(errno));
  }
  ~Jail() {
    if (::fchdir(outside().root) != 0 || ::chroot(".") != 0 || ::fchdir(outside().cwd) != 0) {
      fail("leaving the jail", std::strerror(errno));
    }
  }
  Jail(const Jail&) = delete;
  Jail& operator=(const Jail&) = delete;
};

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Maps `id` of the outside to root inside a new user namespace, whose root may change its root.
void map_to_root(const char* map, unsigned id) {
  std::ofstream(map) << "0 " << id << " 1";
}

}  // namespace

// A user without the right to change its root gets it in a user namespace of its own, which must
// be entered while the process has a single thread.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (::geteuid() != 0) {
    const unsigned uid = ::geteuid(), gid = ::getegid();
    if (::unshare(CLONE_NEWUSER) != 0) fail("entering a user namespace for the jail", std::strerror(errno));
    std::ofstream("/proc/self/setgroups") << "deny";
    map_to_root("/proc/self/uid_map", uid);
    map_to_root("/proc/self/gid_map", gid);
  }
  if (outside().root < 0 || outside().cwd < 0)
    fail("opening the folders outside the jail", std::strerror(errno));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path jail = fuzz::scratch_root() / "jail";
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fs::create_directories(jail / "natives");
  fuzz::write_file(jail / "input.jar", input);

  auto archive = launch_core::zip::ZipArchive::open(jail / "input.jar");
  if (archive) {
    read_every_entry(*archive);
    const Jail jailed(jail);
    (void)launch_core::extract_natives("/input.jar", "/natives", {});
  }
  for (auto item = fs::recursive_directory_iterator(jail); item != fs::recursive_directory_iterator();
       ++item) {
    if (item->path() == jail / "natives") {
      item.disable_recursion_pending();
    } else if (item->path() != jail / "input.jar" || file_bytes(item->path()) != input) {
      fail("extraction wrote outside its folder", item->path().lexically_relative(jail).c_str());
    }
  }
  fs::remove_all(jail);
  return 0;
}
