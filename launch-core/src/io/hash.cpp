/*
 * Computes SHA-1 digests through OpenSSL's EVP interface, either fed piece by piece through Sha1
 * or over a whole file by sha1_file, which streams the file into a Sha1 and hex-encodes the
 * result. The algorithm object is fetched once and shared by every hash.
 */
#include "io/hash.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <vector>

#include "io/unique_fd.hpp"

namespace launch_core {
namespace {

// Fetched once: the implicit fetch behind EVP_sha1() costs a lookup on every hash, which shows when
// thousands of small files are checked.
const EVP_MD* sha1_algorithm() {
  static const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  // A failed explicit fetch falls back to the implicit EVP_sha1(), so hashing still works, at the
  // per-hash lookup cost.
  return fetched != nullptr ? fetched : EVP_sha1();
}

std::error_code last_error() {
  return {errno, std::system_category()};
}

}  // namespace

Sha1::Sha1() : ctx_(EVP_MD_CTX_new()) {
  if (ctx_ == nullptr || EVP_DigestInit_ex(ctx_, sha1_algorithm(), nullptr) != 1) {
    // EVP_MD_CTX_free accepts null, so this covers both a missing context and one whose init
    // failed.
    EVP_MD_CTX_free(ctx_);
    throw std::bad_alloc();
  }
}

Sha1::~Sha1() {
  EVP_MD_CTX_free(ctx_);
}

void Sha1::update(std::string_view data) {
  EVP_DigestUpdate(ctx_, data.data(), data.size());
}

std::string Sha1::hex_digest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx_, digest, &length);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes two digits, high nibble first: 0xa5 gives "a" then "5".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

CoreResult<std::string> sha1_file(const std::filesystem::path& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return io_fail(last_error());
  ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  Sha1 hash;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
    // End of file; an empty file yields the digest of no data.
    if (got == 0) break;
    if (got < 0) {
      // A read interrupted by a signal is retried, not reported.
      if (errno == EINTR) continue;
      return io_fail(last_error());
    }
    hash.update(std::string_view(buffer.data(), static_cast<size_t>(got)));
  }
  return hash.hex_digest();
}

}  // namespace launch_core
