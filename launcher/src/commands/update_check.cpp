/*
 * Decides whether a remote release is newer by turning both version texts into lists of numbers
 * and comparing them in order.
 */
#include "commands/update_check.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "config/app_identity.hpp"

namespace launcher {
namespace {

bool is_separator(char c) {
  return c == '.' || c == '-' || c == '+';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::vector<std::uint64_t> version_numbers(std::string_view text) {
  std::vector<std::uint64_t> numbers;
  while (true) {
    const auto end = std::ranges::find_if(text, is_separator);
    const std::string_view piece(text.begin(), end);
    std::uint64_t number = 0;
    // from_chars accepts a digit prefix such as the "1" of "1rc", so the all-digits test is what
    // drops such pieces. A piece beyond 64 bits fails with an error code and is dropped too.
    const auto parsed = std::from_chars(piece.data(), piece.data() + piece.size(), number);
    if (!piece.empty() && std::ranges::all_of(piece, is_digit) && parsed.ec == std::errc{})
      numbers.push_back(number);
    if (end == text.end()) return numbers;
    // Skips the piece and its single separator. Two separators in a row give an empty piece, which
    // is dropped.
    text.remove_prefix(piece.size() + 1);
  }
}

}  // namespace

bool is_newer_version(std::string_view remote) {
  const auto theirs = version_numbers(remote);
  const auto ours = version_numbers(kAppVersion);
  const auto at = [](const std::vector<std::uint64_t>& numbers, std::size_t i) {
    return i < numbers.size() ? numbers[i] : 0;
  };
  // Example: "1.1.0+7" gives 1,1,0,7 against 1,1,0. At index 3 the missing number counts as 0, and
  // 7 > 0 returns true.
  for (std::size_t i = 0; i < std::max(theirs.size(), ours.size()); ++i)
    if (at(theirs, i) != at(ours, i)) return at(theirs, i) > at(ours, i);
  return false;
}

}  // namespace launcher
