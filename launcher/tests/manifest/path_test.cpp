/*
 * Tests the manifest path checks: check_manifest_path, which accepts relative names and refuses
 * blank, absolute or climbing paths with a reason, and the helpers beneath it, path_components,
 * components_equal and lies_inside. Paths split on forward slashes only, so backslashes, drive
 * letters, a leading space or a tilde are plain name characters.
 */
#include "manifest/path.hpp"

#include <gtest/gtest.h>

namespace launcher {
namespace {

using Kind = PathComponent::Kind;

TEST(CheckManifestPath, AcceptsRelativeNames) {
  // Only a component that is exactly .. climbs; names merely starting with or containing dots
  // pass, and repeated or trailing slashes do no harm.
  for (std::string_view path : {"a.jar", "./a.jar", "sub//a.jar", "..a.jar", "a..b/c", "a/./b", "mods/",
                                "..\\..\\a.jar", "C:\\a", " /x", "~/a"}) {
    SCOPED_TRACE(path);
    auto checked = check_manifest_path(path);
    EXPECT_TRUE(checked) << checked.error().diagnostic();
  }
}

TEST(CheckManifestPath, RefusesWithTheReason) {
  struct Case {
    std::string_view path;
    std::string message;
  };
  using namespace std::literals;
  // Blankness is judged first, then absoluteness, then climbing; one leading slash or two both
  // count as absolute.
  const Case cases[] = {
      {"", "chemin de fichier vide"},
      {"   ", "chemin de fichier vide"},
      {"\t\u3000\n", "chemin de fichier vide"},
      {"/etc/a", "chemin absolu refusé : /etc/a"},
      {"//a", "chemin absolu refusé : //a"},
      {"/", "chemin absolu refusé : /"},
      {"../a.jar", "chemin non autorisé : ../a.jar"},
      {"a/../../b.jar", "chemin non autorisé : a/../../b.jar"},
      {"a/..", "chemin non autorisé : a/.."},
      {"./../a", "chemin non autorisé : ./../a"},
      {"..", "chemin non autorisé : .."},
      // The system would stop at the NUL and write "mods/a.jar" instead.
      {"mods/a.jar\0.txt"sv, "chemin non autorisé : mods/a.jar\0.txt"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto checked = check_manifest_path(c.path);
    ASSERT_FALSE(checked);
    const auto* refused = std::get_if<app_error::Manifest>(&checked.error());
    ASSERT_NE(refused, nullptr) << checked.error().diagnostic();
    EXPECT_EQ(refused->message, c.message);
  }
}

TEST(PathComponents, SplitsOnSlashes) {
  const PathComponent root{Kind::Root, {}}, current{Kind::Current, {}}, parent{Kind::Parent, {}};
  const auto name = [](std::string n) { return PathComponent{Kind::Normal, std::move(n)}; };
  struct Case {
    std::string_view path;
    std::vector<PathComponent> components;
  };
  // Empty components from repeated or trailing slashes vanish, and a dot is kept only as the very
  // first component, dropped after a root or a name.
  const Case cases[] = {
      {"", {}},
      {"/", {root}},
      {"/a//b/", {root, name("a"), name("b")}},
      {"./a/./b/.", {current, name("a"), name("b")}},
      {"/./a", {root, name("a")}},
      {"a/../..", {name("a"), parent, parent}},
      {"..a/a\\b", {name("..a"), name("a\\b")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_components(c.path), c.components);
  }
}

TEST(PathComponents, EqualPrefixes) {
  const auto a = path_components("/g/mods/a.jar");
  // The third argument is how many leading components must match: here the root, g and mods are
  // equal in both lists.
  EXPECT_TRUE(components_equal(a, path_components("/g/mods"), 3));
  EXPECT_TRUE(components_equal(a, path_components("/g/x"), 2));
  EXPECT_FALSE(components_equal(a, path_components("/g/x"), 3));
  // A root component never equals a name, even at the first position.
  EXPECT_FALSE(components_equal(a, path_components("g/mods"), 1));  // root against a name
  EXPECT_FALSE(components_equal(a, path_components("/g"), 3));      // one list too short
  // Zero components is a trivially equal prefix of any two lists.
  EXPECT_TRUE(components_equal(a, path_components("a"), 0));
}

TEST(LiesInside, OnlyPathsStrictlyBelowTheBase) {
  const std::filesystem::path base = "/data/instance";
  struct Case {
    std::filesystem::path joined;
    bool inside;
  };
  // Strictly below means the base itself is outside even with a trailing slash or dot, and a
  // sibling whose name extends the base's is outside, since comparison goes by component rather
  // than by text prefix.
  const Case cases[] = {
      {base / "mods/a.jar", true},
      {"/data/instance//a", true},
      {base, false},
      {"/data/instance/", false},
      {"/data/instance/.", false},
      {"/data/instancex/a", false},
      {base / "/etc/passwd", false},  // joining an absolute path replaces the base
      {base / "a/../../x", false},
      {base / "a/..", false},
      // Judged by the text alone: a climb that would stay inside is refused too.
      {base / "a/b/../c", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.joined);
    EXPECT_EQ(lies_inside(base, c.joined), c.inside);
  }
}

}  // namespace
}  // namespace launcher
