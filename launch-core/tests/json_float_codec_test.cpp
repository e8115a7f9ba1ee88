/*
 * Checks that doubles are written in the shortest text that reads back to the same value, that
 * whole values keep a fractional ".0", that NaN and infinity become null, and that reading a
 * double takes any in-range JSON number but no other kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace launch_core::json {
namespace {

TEST(JsonFloatCodec, WritesTheShortestExactFormAndKeepsWholeNumbersFractions) {
  struct Case {
    double value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {8.0, "8.0"},
      {0.0, "0.0"},
      {-3.0, "-3.0"},
      {static_cast<double>(86.42857f), "86.42857360839844"},
      {0.1, "0.1"},
      {1e300, "1e+300"},
      {5.421010862427522e-18, "5.421010862427522e-18"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    std::string out;
    write_compact(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
    // Non-finite values are not read back, since their null text is refused as a double.
    if (std::isfinite(c.value)) {
      EXPECT_EQ(read<double>(out), c.value) << out;
    }
  }
}

TEST(JsonFloatCodec, ReadsAnyNumberAndRefusesTheRest) {
  EXPECT_EQ(read<double>("7"), 7.0);
  EXPECT_EQ(read<double>("-7"), -7.0);
  EXPECT_EQ(read<double>("2.5e-1"), 0.25);
  for (const char* bad : {"1e400", "\"1\"", "null", "true"}) {
    EXPECT_FALSE(read<double>(bad)) << bad;
  }
}

}  // namespace
}  // namespace launch_core::json
