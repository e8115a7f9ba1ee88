#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core_error.hpp"

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace launch_core {

// An incremental SHA-1, for data that is hashed while it passes by.
class Sha1 {
 public:
  Sha1();
  ~Sha1();
  Sha1(const Sha1&) = delete;
  Sha1& operator=(const Sha1&) = delete;

  void update(std::string_view data);
  // 40 lower-case hexadecimal digits; the hash is finished and must not be updated again.
  std::string hex_digest();

 private:
  EVP_MD_CTX* ctx_;
};

// The file's SHA-1 as 40 lower-case hexadecimal digits, read 64 KiB at a time; Io when it cannot be
// opened or read.
CoreResult<std::string> sha1_file(const std::filesystem::path& path);

}  // namespace launch_core
