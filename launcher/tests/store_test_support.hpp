#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "testing/fixtures.hpp"

namespace launcher::store_test {

using ::testing::write_file;

// The permission bits of a file.
inline mode_t file_mode(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Sets the process umask for one test and puts the previous one back.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;
  ~UmaskGuard() { ::umask(previous_); }

 private:
  mode_t previous_;
};

}  // namespace launcher::store_test
