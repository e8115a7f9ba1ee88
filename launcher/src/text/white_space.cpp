/*
 * Recognises Unicode white space by matching the start of a UTF-8 text against a fixed list of
 * encoded characters. skip_white_space repeats that match to strip a leading run, and is_blank
 * asks whether anything is left.
 */
#include "text/white_space.hpp"

#include <algorithm>
#include <array>

namespace launcher {
namespace {

// Every character with the White_Space property, encoded as UTF-8.
constexpr std::array<std::string_view, 25> white_space_characters = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00a0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
};

}  // namespace

std::size_t white_space_size(std::string_view text) {
  const auto found = std::ranges::find_if(white_space_characters,
                                          [text](std::string_view c) { return text.starts_with(c); });
  // UTF-8 encodings are prefix-free, so at most one entry can match and the order of the list does
  // not matter.
  return found == white_space_characters.end() ? 0 : found->size();
}

std::string_view skip_white_space(std::string_view text) {
  while (const std::size_t size = white_space_size(text)) text.remove_prefix(size);
  return text;
}

bool is_blank(std::string_view text) {
  return skip_white_space(text).empty();
}

}  // namespace launcher
