#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace testing {

// A small tmpfs mounted over a directory for one test: a real file system that a test can fill up
// and free again. Mounting needs the privilege to mount (root, or CAP_SYS_ADMIN); without it the
// test skips, and mount() says why.
class SmallTmpfs {
 public:
  // Mounts a tmpfs of `bytes` over `dir`, hiding what the directory held. Null when the system
  // refuses, with the reason in `why`.
  static std::unique_ptr<SmallTmpfs> mount(const std::filesystem::path& dir, std::size_t bytes,
                                           std::string& why);
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  // Detaches the file system, whatever still uses it.
  ~SmallTmpfs();

  // Takes every free block with a filler file: from then on no new file can get any content.
  void fill();
  // Removes the filler.
  void free();

 private:
  explicit SmallTmpfs(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::filesystem::path filler() const { return dir_ / "filler"; }

  std::filesystem::path dir_;
};

}  // namespace testing
