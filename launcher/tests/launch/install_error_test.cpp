/*
 * Checks that to_install_error wraps core errors as install-kind AppErrors whose display text is
 * the core error's own text placed after the French install prefix.
 */
#include "launch/install_error.hpp"

#include <gtest/gtest.h>

namespace launcher {
namespace {

using namespace launch_core::core_error;

TEST(ToInstallError, KeepsOnlyTheCoresTextBehindTheInstallPrefix) {
  const AppError error =
      to_install_error(ChecksumMismatch{"/d/minecraft/versions/1.21/1.21.jar", "ab12", "cd34"});
  ASSERT_TRUE(std::holds_alternative<app_error::Install>(error));
  EXPECT_EQ(error.display(),
            "Erreur d'installation : checksum mismatch for /d/minecraft/versions/1.21/1.21.jar: expected "
            "ab12, got cd34");
  // A second core error kind gets the same prefix with its own text.
  EXPECT_EQ(to_install_error(MissingField{"1.21", "mainClass"}).display(),
            "Erreur d'installation : missing field mainClass in 1.21");
}

}  // namespace
}  // namespace launcher
