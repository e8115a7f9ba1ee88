/*
 * Tests the path rules for installed runtimes. It covers where a component's directory and version
 * marker sit below the data root, which component names are accepted, and how manifest file paths
 * and link targets are kept below the runtime directory. Refusals are Install errors whose display
 * repeats the refused path or link.
 */
#include "java/runtime_paths.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Files go under root/runtime/<component>/<platform>/<component>. The .version marker sits one
// level up, beside that directory, so it is outside the runtime's own tree.
TEST(RuntimePaths, LayoutBelowTheRoot) {
  const fs::path root = "/data/minecraft";
  EXPECT_EQ(runtime_directory(root, "jre-legacy", "mac-os-arm64"),
            "/data/minecraft/runtime/jre-legacy/mac-os-arm64/jre-legacy");
  EXPECT_EQ(version_marker_path(root, "jre-legacy", "mac-os"),
            "/data/minecraft/runtime/jre-legacy/mac-os/.version");
}

TEST(RuntimePaths, AComponentIsOnePlainName) {
  // A name is refused only when it would not be exactly one path element. Leading dots, a leading
  // space and a backslash are kept. Empty, all-blank, "." and "..", any slash, and an embedded NUL
  // are refused.
  for (std::string_view good : {"jre-legacy", "java-runtime-gamma", "..jre", " jre", "a\\b"}) {
    EXPECT_TRUE(is_runtime_component(good)) << good;
  }
  using namespace std::string_view_literals;
  for (std::string_view bad :
       {""sv, "  "sv, "."sv, ".."sv, "./jre"sv, "a/b"sv, "jre/"sv, "/jre"sv, "../../x"sv, "j\0re"sv}) {
    EXPECT_FALSE(is_runtime_component(bad)) << bad;
  }
}

TEST(RuntimePaths, FilePathsStayStrictlyBelowTheRuntimeDirectory) {
  const fs::path dir = "/r/jre";
  // Accepted paths come back as dir / path without normalising, so "./" and a doubled slash stay
  // in the result.
  for (std::string_view good : {"bin/java", "./bin/java", "bin//java", "..java", "legal/"}) {
    auto path = runtime_file_path(dir, good);
    ASSERT_TRUE(path) << good << ": " << path.error().diagnostic();
    EXPECT_EQ(*path, dir / good);
  }
  // Refused: empty or blank, absolute, any climb above dir, and any path that names dir itself,
  // such as "." or "./.".
  for (std::string_view bad :
       {"", "   ", "/etc/passwd", "../jre2/bin/java", "bin/../../x", ".", "./", "./."}) {
    auto path = runtime_file_path(dir, bad);
    ASSERT_FALSE(path) << bad;
    EXPECT_TRUE(std::holds_alternative<app_error::Install>(path.error())) << path.error().diagnostic();
    EXPECT_EQ(path.error().display(),
              fmt::format("Erreur d'installation : chemin de runtime refusé : {}", bad));
  }
}

TEST(RuntimePaths, LinksMayOnlyPointInsideTheRuntime) {
  testing::ScratchDir dir;
  struct Case {
    std::string_view link;
    std::string_view target;
    bool accepted;
  };
  // Targets are judged from the link's own directory. "../../d/e" from a/b/c stays inside, and
  // ".." from lib/top is the runtime root. The same ".." from the top-level "java" leaves it.
  const std::vector<Case> cases = {
      {"bin/java", "../Home/bin/java", true},
      {"jre.bundle/Contents/MacOS/libjli.dylib", "../Home/lib/libjli.dylib", true},
      {"lib/current", "./server", true},
      {"lib/top", "..", true},
      {"a/b/c", "../../d/e", true},
      {"java", "bin/java", true},
      {"java", "", false},
      {"java", "/usr/bin/java", false},
      {"java", "..", false},
      {"bin/java", "../../jre2/bin/java", false},
      {"bin/java", "../../../../../../etc/passwd", false},
      // A name on the way may be a link itself, so ".." after it cannot be judged from the text.
      {"bin/java", "lib/../../x", false},
      {"bin/java", "x/..", false},
  };
  for (const Case& c : cases) {
    // Checked against a real directory, because what already lies on disk along the link's path
    // changes the verdict.
    auto checked = check_runtime_link(dir.path(), c.link, c.target);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.link << " -> " << c.target;
    if (!checked) {
      EXPECT_EQ(checked.error().display(),
                fmt::format("Erreur d'installation : lien de runtime refusé : {} → {}", c.link, c.target));
    }
  }
}

TEST(RuntimePaths, NoLinkBelowAnotherLink) {
  testing::ScratchDir dir;
  // Both point inside, yet "a/b/up" would climb from where "a" leads: the directory above the runtime.
  fs::create_directory_symlink(".", dir / "a");
  fs::create_directories(dir / "real/b");

  // Because "a" points at the root, "a/b/up" really sits at root/b/up. Both of its targets are
  // refused, even the plain "y": a link path that crosses an existing link is not accepted.
  EXPECT_FALSE(check_runtime_link(dir.path(), "a/b/up", "../../x"));
  EXPECT_FALSE(check_runtime_link(dir.path(), "a/b/up", "y"));
  // The same shape through real directories is accepted.
  EXPECT_TRUE(check_runtime_link(dir.path(), "real/b/up", "../../x"));
  // A link whose own path crosses no link is judged by its target alone.
  EXPECT_TRUE(check_runtime_link(dir.path(), "a", "real"));
}

}  // namespace
}  // namespace launcher
