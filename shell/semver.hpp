#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace shell {

// A semantic version (major.minor.patch[-pre-release][+build]).
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // empty when there is none
  std::string build;        // empty when there is none

  bool operator==(const SemVer&) const = default;
};

// Strict: no leading zeros in numeric parts, identifiers of [0-9A-Za-z-] separated by dots.
std::expected<SemVer, std::string> parse_semver(std::string_view text);

}  // namespace shell
