/*
 * Table test of is_newer_version, whose cases place this launcher at 1.1.0.
 */
#include "commands/update_check.hpp"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(IsNewerVersion, ComparesTheNumbersOfTheTextWithThisLauncher) {
  const std::pair<const char*, bool> cases[] = {
      {"1.1.1", true},
      {"1.2", true},
      {"2", true},
      {"1.1.0", false},
      {"1.1", false},
      {"1.0.9", false},
      {"1.1.0-beta", false},
      {"1.1.0+7", true},
      {"ver1.2.0", true},
      {"", false},
      {"1..1.1", true},
      {"1.1.0.0.0", false},
      {"1.1.0.0.1", true},
      {"0.9.99", false},
      {"1.10.0", true},
      {"01.01.01", true},
      {" 1.2", true},
      {"1.1.-5", true},
      {"v2", false},
      {"1.1.0-1", true},
      {"1.1.0-rc.2", true},
      {"1.1.18446744073709551615", true},
      // A number beyond 64 bits is dropped, not taken as the largest one.
      {"1.1.18446744073709551616", false},
  };
  // Worked case: 1.1.18446744073709551615 keeps its last number, 2^64−1, and is newer; one more
  // drops that number, leaving 1.1, which equals 1.1.0 and is not newer.
  for (const auto& [remote, newer] : cases)
    EXPECT_EQ(is_newer_version(remote), newer) << '"' << remote << '"';
}

}  // namespace
}  // namespace launcher
