#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace testing {

// A real small file system, for tests of a full or read-only disk: a tmpfs of `bytes` mounted over
// `dir` (made when missing, its content hidden) and detached when the object goes away. Mounting
// needs the privilege to (root, or CAP_SYS_ADMIN); without it `mounted` is false and `why_not` says
// why, for the test to skip.
class SmallTmpfs {
 public:
  SmallTmpfs(std::filesystem::path dir, std::size_t bytes);
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs();

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return dir_ / relative; }

  // Takes every free block with a filler file: from then on no new file can get any content.
  void fill();
  // Removes the filler.
  void free();
  // Mounts it again read-only: from then on nothing in it can be made, moved or changed.
  void make_read_only();

 private:
  std::filesystem::path filler() const { return dir_ / "filler"; }

  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace testing
