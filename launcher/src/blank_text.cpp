/*
 * Recognises Unicode white space at the front of UTF-8 text by comparing bytes, without decoding
 * code points, and uses that to decide whether a whole text is blank.
 */
#include "blank_text.hpp"

#include <array>

namespace launcher {

std::size_t leading_white_space_size(std::string_view text) {
  // The UTF-8 forms of the white-space characters beyond ASCII.
  static constexpr std::array<std::string_view, 19> kWide = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
      "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
      "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  if (text.empty()) return 0;
  const char first = text.front();
  // Tab through carriage return form the contiguous ASCII range from '\t' to '\r'; together with
  // space they make up the ASCII white space.
  if (first == ' ' || (first >= '\t' && first <= '\r')) return 1;
  // Multi-byte forms are matched as prefixes, so a truncated sequence matches none of them and
  // counts as not white.
  for (const auto wide : kWide) {
    if (text.starts_with(wide)) return wide.size();
  }
  return 0;
}

bool is_blank(std::string_view text) {
  while (!text.empty()) {
    const std::size_t size = leading_white_space_size(text);
    // The first byte that starts no white-space character ends the scan: "  a" is not blank.
    if (size == 0) return false;
    text.remove_prefix(size);
  }
  return true;
}

}  // namespace launcher
