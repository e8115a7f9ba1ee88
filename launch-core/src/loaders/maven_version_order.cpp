/*
 * Orders Maven version texts piece by piece. next_piece cuts pieces off a view at each "." or "-",
 * compare_pieces orders one pair, and compare_maven_versions stops at the first difference or when
 * a side runs out. Both separators count the same, so "1-0" equals "1.0".
 */
#include "loaders/maven_version_order.hpp"

#include <algorithm>
#include <optional>

namespace launch_core {
namespace {

// Any length of digits: fewer significant digits is smaller, equal lengths compare as text.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  // For all zeros, find_first_not_of gives npos and min turns it into the size, so "000" becomes
  // empty and equals "0". "007" against "10" compares "7" with "10" and is less by length.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (auto by_length = a.size() <=> b.size(); by_length != 0) return by_length;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_pieces(std::string_view a, std::string_view b) {
  // An empty piece, as between two dots, is not digits and so counts as a word.
  const bool a_number = is_ascii_digits(a);
  const bool b_number = is_ascii_digits(b);
  if (a_number && b_number) return compare_numbers(a, b);
  if (a_number != b_number) return a_number ? std::strong_ordering::greater : std::strong_ordering::less;
  return a.compare(b) <=> 0;
}

// Takes the next piece off the front of `rest`; none once `rest` is used up.
std::optional<std::string_view> next_piece(std::string_view& rest, bool& done) {
  if (done) return std::nullopt;
  const auto end = rest.find_first_of(".-");
  const auto piece = rest.substr(0, end);
  // The done flag keeps a trailing separator meaningful: "1.0-" yields "1", "0", then an empty
  // piece.
  if (end == std::string_view::npos) {
    done = true;
  } else {
    rest.remove_prefix(end + 1);
  }
  return piece;
}

}  // namespace

bool is_ascii_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::strong_ordering compare_maven_versions(std::string_view a, std::string_view b) {
  bool a_done = false;
  bool b_done = false;
  while (true) {
    const auto a_piece = next_piece(a, a_done);
    const auto b_piece = next_piece(b, b_done);
    if (!a_piece && !b_piece) return std::strong_ordering::equal;
    // Only the first leftover piece decides: "1.0" against "1.0.1" meets "1" and is less; against
    // "1.0-beta" it meets "beta" and is greater.
    if (!a_piece)
      return is_ascii_digits(*b_piece) ? std::strong_ordering::less : std::strong_ordering::greater;
    if (!b_piece)
      return is_ascii_digits(*a_piece) ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto order = compare_pieces(*a_piece, *b_piece); order != 0) return order;
  }
}

}  // namespace launch_core
