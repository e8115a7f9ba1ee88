/*
 * Parses strict semantic versions from the right: build after the first '+', pre-release after the
 * first '-' of what remains, then exactly three dot-separated numbers.
 */
#include "shell/semver.hpp"

#include <fmt/format.h>

#include <charconv>

namespace shell {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view s) {
  return s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Dot-separated non-empty identifiers; numeric ones without leading zeros where that matters.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  while (true) {
    const auto dot = text.find('.');
    const auto part = text.substr(0, dot);
    if (part.empty()) return false;
    for (char c : part)
      if (!is_identifier_char(c)) return false;
    // Only pre-release passes true, so "rc.01" is refused there while build "b.01" is accepted; a
    // mixed part such as "0a" may start with zero.
    if (numeric_without_leading_zero && is_numeric(part) && part.size() > 1 && part[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

std::expected<std::uint64_t, std::string> parse_number(std::string_view part, std::string_view text) {
  std::uint64_t value = 0;
  const auto* end = part.data() + part.size();
  const auto [ptr, ec] = std::from_chars(part.data(), end, value);
  // from_chars fails on overflow beyond the 64-bit range and stops at a non-digit; the other
  // checks refuse an empty part, leftover characters and a leading zero such as "01".
  if (part.empty() || ec != std::errc{} || ptr != end || !is_numeric(part) ||
      (part.size() > 1 && part[0] == '0'))
    return std::unexpected(fmt::format("invalid semantic version \"{}\"", text));
  return value;
}

}  // namespace

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  const auto fail = [&] { return std::unexpected(fmt::format("invalid semantic version \"{}\"", text)); };
  std::string_view rest = text;
  SemVer version;
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = rest.substr(plus + 1);
    if (!valid_identifiers(version.build, false)) return fail();
    rest = rest.substr(0, plus);
  }
  // Searched only after the build is cut off, so a '-' in build metadata is not taken as the
  // pre-release start.
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre_release = rest.substr(dash + 1);
    if (!valid_identifiers(version.pre_release, true)) return fail();
    rest = rest.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return fail();
    auto number = parse_number(rest.substr(0, dot), text);
    if (!number) return std::unexpected(number.error());
    *fields[i] = *number;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view{};
  }
  return version;
}

}  // namespace shell
