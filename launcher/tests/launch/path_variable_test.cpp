/*
 * Tests the PATH helpers. path_with_directory_first joins a directory before the current value
 * with a colon, and refuses a directory that itself holds a colon. prepend_to_path puts the parent
 * directory of a Java executable first in this process's PATH.
 */
#include "launch/path_variable.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace launcher {
namespace {

TEST(PathWithDirectoryFirst, PutsTheDirectoryBeforeEveryElement) {
  struct Case {
    std::string directory;
    std::string current;
    std::optional<std::string> joined;
  };
  // An empty current value still gets the separator, giving "/opt/java/bin:"; empty elements in
  // the middle are kept as they are.
  const Case cases[] = {
      {"/opt/java/bin", "/usr/bin:/bin", "/opt/java/bin:/usr/bin:/bin"},
      {"/opt/java/bin", "", "/opt/java/bin:"},
      {"/opt/java/bin", "/usr/bin::/bin", "/opt/java/bin:/usr/bin::/bin"},
      {"/opt/ja:va/bin", "/usr/bin", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_with_directory_first(c.directory, c.current), c.joined)
        << c.directory << " / " << c.current;
  }
}

// Restores the variable the test changes, so that the tests after it find the machine's PATH.
class PrependToPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* value = std::getenv("PATH")) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("PATH", saved_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  // "(unset)" makes a missing variable visible in failure output rather than matching an empty
  // one.
  static std::string path() {
    const char* value = std::getenv("PATH");
    return value ? value : "(unset)";
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(PrependToPathTest, ChangesThisProcessForGood) {
  ::setenv("PATH", "/usr/bin:/bin", 1);
  prepend_to_path("/opt/java/bin/java");
  EXPECT_EQ(path(), "/opt/java/bin:/usr/bin:/bin");
  // Calls stack: each later directory goes in front of those added earlier.
  prepend_to_path("/runtime/bin/java");
  EXPECT_EQ(path(), "/runtime/bin:/opt/java/bin:/usr/bin:/bin");
}

TEST_F(PrependToPathTest, AnAbsentPathCountsAsEmpty) {
  ::unsetenv("PATH");
  prepend_to_path("/opt/java/bin/java");
  EXPECT_EQ(path(), "/opt/java/bin:");
}

TEST_F(PrependToPathTest, NoParentOrAColonLeavesPathAlone) {
  ::setenv("PATH", "/usr/bin", 1);
  // A bare name has no parent directory, and a colon in the parent would split PATH into two
  // elements, so neither call changes it.
  prepend_to_path("java");
  prepend_to_path("/opt/ja:va/bin/java");
  EXPECT_EQ(path(), "/usr/bin");
}

}  // namespace
}  // namespace launcher
