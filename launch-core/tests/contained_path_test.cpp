/*
 * Checks that `contained_path` joins a relative path below a base directory, and that it refuses
 * absolute paths and any parent step with an `UnsafePath` error naming both inputs.
 */
#include "contained_path.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

TEST(ContainedPath, JoinsPlainRelativePathsBelowTheBase) {
  const std::filesystem::path base = "/data/minecraft/libraries";
  // Dot runs such as "..." and names like "..a" are plain names, a backslash is not taken as a
  // separator, and the empty string joins to the base itself.
  const char* kept[] = {
      "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "a", "./a/./b", "a//b", "...", "..a/b..", "a\\..\\b", ""};
  for (const char* relative : kept) {
    SCOPED_TRACE(relative);
    auto path = contained_path(base, relative);
    ASSERT_TRUE(path) << path.error().diagnostic();
    EXPECT_EQ(*path, base / relative);
  }
}

TEST(ContainedPath, RefusesAbsolutePathsAndEveryParentLevel) {
  const std::filesystem::path base = "/data/minecraft/versions";
  // Refused even when the result would stay inside the base, as with a/../b.
  const char* refused[] = {"/etc/passwd", "/", "//x", "..", "../x", "a/../../x", "a/../b", "a/..", "./../x"};
  for (const char* relative : refused) {
    SCOPED_TRACE(relative);
    auto path = contained_path(base, relative);
    ASSERT_FALSE(path);
    const auto* unsafe = std::get_if<core_error::UnsafePath>(&path.error());
    ASSERT_NE(unsafe, nullptr) << path.error().diagnostic();
    EXPECT_EQ(unsafe->base, base);
    EXPECT_EQ(unsafe->path, relative);
  }
}

}  // namespace
}  // namespace launch_core
