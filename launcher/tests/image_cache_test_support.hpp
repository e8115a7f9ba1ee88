#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app_http_client.hpp"
#include "io/hash.hpp"

namespace launcher::image_cache_test {

// The cache key of a URL, computed here on its own.
inline std::string sha1_of(std::string_view text) {
  launch_core::Sha1 hash;
  hash.update(text);
  return hash.hex_digest();
}

inline std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void put_file(const std::filesystem::path& file, std::string_view bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Bounds each request at 20 s while it lives in place of 600 s: an endless picture that is not cut
// must not hold a test for ten minutes.
class ShortRequestBound {
 public:
  ShortRequestBound() { set_app_timeouts_for_tests({.request = std::chrono::seconds(20)}); }
  ~ShortRequestBound() { set_app_timeouts_for_tests({}); }
  ShortRequestBound(const ShortRequestBound&) = delete;
  ShortRequestBound& operator=(const ShortRequestBound&) = delete;
};

}  // namespace launcher::image_cache_test
