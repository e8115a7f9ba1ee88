#include "text/base64.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <cstddef>

namespace launcher {
namespace {

// The alphabet value of a symbol, or -1 for a byte outside it.
int symbol_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  // EVP counts in int: encode in slices whose size is a multiple of 3, so no padding falls inside.
  constexpr std::size_t kSlice = 3 * 16 * 1024;
  const std::size_t encoded_size = (bytes.size() + 2) / 3 * 4;
  std::string out(encoded_size + 1, '\0');  // EVP ends each slice with a NUL
  std::size_t written = 0;
  for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
    const auto slice = bytes.substr(at, kSlice);
    written +=
        static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()) + written,
                                                 bytes_of(slice), static_cast<int>(slice.size())));
  }
  out.resize(encoded_size);
  return out;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::unexpected(fmt::format("invalid length {}", text.size()));
  const auto data_end = text.find_last_not_of('=') + 1;  // npos + 1 is 0: only padding
  const auto padding = text.size() - data_end;
  if (padding > 2) return std::unexpected(fmt::format("invalid padding at offset {}", data_end));
  for (std::size_t i = 0; i < data_end; ++i) {
    if (symbol_value(static_cast<unsigned char>(text[i])) < 0) {
      return std::unexpected(
          fmt::format("invalid symbol 0x{:02x} at offset {}", static_cast<unsigned char>(text[i]), i));
    }
  }
  // Before one "=" the last symbol carries 2 unused bits, before two "=" 4; a canonical encoder
  // leaves them zero, so a text with any set has a second spelling and is refused.
  if (padding > 0) {
    const int unused_mask = padding == 1 ? 0x3 : 0xf;
    const auto last = static_cast<unsigned char>(text[data_end - 1]);
    if ((symbol_value(last) & unused_mask) != 0) {
      return std::unexpected(fmt::format("invalid last symbol 0x{:02x} at offset {}", last, data_end - 1));
    }
  }

  std::string out(text.size() / 4 * 3, '\0');
  // The text was checked above, so only its size can make EVP refuse; slices of a multiple of 4
  // keep each call within int.
  constexpr std::size_t kSlice = 4 * 16 * 1024;
  std::size_t written = 0;
  for (std::size_t at = 0; at < text.size(); at += kSlice) {
    const auto slice = text.substr(at, kSlice);
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()) + written,
                                       bytes_of(slice), static_cast<int>(slice.size()));
    if (length < 0) return std::unexpected(fmt::format("invalid text at offset {}", at));
    written += static_cast<std::size_t>(length);
  }
  // EVP writes a zero byte for each "=".
  out.resize(written - padding);
  return out;
}

}  // namespace launcher
