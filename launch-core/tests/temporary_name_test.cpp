#include "io/temporary_name.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace launch_core {
namespace {

TEST(TemporaryName, AFreshHiddenNameForEveryWriteThatTheSweepKnows) {
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    const std::string name = temporary_name();
    EXPECT_TRUE(name.starts_with(".thornvale-")) << name;
    EXPECT_TRUE(is_temporary_name(name)) << name;
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
}

// Files that a manifest, a game or an earlier replacement may have placed: never taken for ours.
TEST(TemporaryName, OnlyItsOwnFormIsRecognised) {
  for (const std::string_view name :
       {".thornvale-12-3.part", ".thornvale-12.tmp", ".thornvale--3.tmp", ".thornvale-12-.tmp",
        ".thornvale-1a-3.tmp", "thornvale-12-3.tmp", ".thornvale-12-3.tmp.jar", "settings.12-3.tmp",
        "x.jar.part", ".thornvale-.tmp"}) {
    EXPECT_FALSE(is_temporary_name(name)) << name;
  }
}

}  // namespace
}  // namespace launch_core
