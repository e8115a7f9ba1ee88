/*
 * Percent-escapes the bytes of a URL that cannot stand in one as written, leaving every other byte
 * untouched, including escapes already present.
 */
#include "download/url_escape.hpp"

#include <fmt/format.h>

#include <cctype>

namespace launcher {
namespace {

bool is_hex_digit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether the `%` at `at` begins an escape of two hexadecimal digits.
bool starts_escape(std::string_view url, std::size_t at) {
  // Example: in "a%2" the % at index 1 has only one byte after it (1 + 2 < 3 fails), so it is
  // escaped as %25.
  return at + 2 < url.size() && is_hex_digit(url[at + 1]) && is_hex_digit(url[at + 2]);
}

bool needs_escape(std::string_view url, std::size_t at) {
  const auto byte = static_cast<unsigned char>(url[at]);
  // Control bytes, the space and every byte from 0x7F up, which includes each byte of a UTF-8
  // sequence, are escaped one by one.
  if (byte <= 0x20 || byte >= 0x7f) return true;
  if (byte == '%') return !starts_escape(url, at);
  return std::string_view(R"("<>\^`{|})").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string escape_url(std::string_view url) {
  std::string escaped;
  escaped.reserve(url.size());
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (needs_escape(url, i)) {
      // Each escaped byte becomes three characters, so the reserve above is only a lower bound.
      escaped += fmt::format("%{:02X}", static_cast<unsigned char>(url[i]));
    } else {
      escaped += url[i];
    }
  }
  return escaped;
}

}  // namespace launcher
