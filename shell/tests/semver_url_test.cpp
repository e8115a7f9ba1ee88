/*
 * Checks parse_semver on release, pre-release and build forms and on malformed text, and checks
 * parse_url on http and https addresses with and without a port or path.
 */
#include <gtest/gtest.h>

#include "shell/semver.hpp"
#include "shell/url.hpp"

namespace {

TEST(SemVer, ParsesReleasesPreReleasesAndBuilds) {
  const struct {
    const char* text;
    shell::SemVer expected;
  } cases[] = {
      {"1.1.0", {1, 1, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30-rc.1+build.5", {10, 20, 30, "rc.1", "build.5"}},
      {"1.0.0-alpha-2", {1, 0, 0, "alpha-2", ""}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},
  };
  for (const auto& c : cases) {
    const auto parsed = shell::parse_semver(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(SemVer, RefusesMalformedVersions) {
  // Refused cases include missing or extra parts, leading zeros, empty pre-release or build parts,
  // negative or non-numeric parts, surrounding spaces, and a major number one above the largest
  // 64-bit unsigned value.
  for (const char* text : {"", "1", "1.1", "1.1.0.0", "01.1.0", "1.1.0-", "1.1.0-01", "1.1.0-a..b", "1.1.0+",
                           "1.-1.0", "a.b.c", " 1.1.0", "1.1.0 ", "18446744073709551616.0.0"})
    EXPECT_FALSE(shell::parse_semver(text)) << text;
}

TEST(Url, SplitsHttpAddresses) {
  const auto dev = shell::parse_url("http://localhost:1420/");
  ASSERT_TRUE(dev);
  EXPECT_EQ(*dev, (shell::Url{"http", "localhost", 1420, "/"}));
  const auto bare = shell::parse_url("https://selbor.quorbex.com");
  ASSERT_TRUE(bare);
  // Without a path the URL gets "/", and without a port the port is left empty.
  EXPECT_EQ(*bare, (shell::Url{"https", "selbor.quorbex.com", std::nullopt, "/"}));
  // Refused cases include no scheme, another scheme, an empty host, an empty or out-of-range port,
  // and user info.
  for (const char* text : {"localhost:1420", "ftp://host/", "http://", "http://:80/", "http://host:99999/",
                           "http://host:/", "http://user@host/"})
    EXPECT_FALSE(shell::parse_url(text)) << text;
}

}  // namespace
