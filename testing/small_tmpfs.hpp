#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "testing/scratch_dir.hpp"

namespace testing {

// A real small file system, for tests of a full disk: a tmpfs of `bytes` mounted on a fresh
// directory and unmounted when the object goes away. Mounting needs the privilege to (root, or
// CAP_SYS_ADMIN); without it `mounted` is false and `why_not` says why, for the test to skip.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::size_t bytes);
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  ~SmallTmpfs();

  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  ScratchDir scratch_;
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string why_not_;
};

}  // namespace testing
