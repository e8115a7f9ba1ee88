/*
 * Checks load_version, which reads versions/<id>/<id>.json below a root and merges each
 * inheritsFrom parent beneath its child. Each test writes documents into a scratch directory
 * through write_version, then compares the result with directly parsed documents or checks the
 * error kind and message. The merge rules follow from the expectations: lists run from the topmost
 * parent down, single fields come from the nearest document that sets them, and "jar" becomes the
 * topmost parent's id.
 */
#include "load_version.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/sparse_file.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;

class LoadVersion : public ::testing::Test {
 protected:
  // Binary mode writes the content byte for byte, which lets the latin1 case put a raw non-UTF-8
  // byte on disk.
  void write_version(const std::string& id, const std::string& content) const {
    const auto dir = root / "versions" / id;
    fs::create_directories(dir);
    std::ofstream(dir / (id + ".json"), std::ios::binary) << content;
  }

  void copy_real(const fs::path& file, const std::string& id) const {
    write_version(id, testing::read_file(file));
  }

  // Uses EXPECT rather than ASSERT so it can return a value; a failed parse yields a default
  // VersionJson, and the later comparison then fails.
  static VersionJson parse(const std::string& text) {
    auto version = parse_version_json(text);
    EXPECT_TRUE(version) << version.error().message;
    return version.value_or(VersionJson{});
  }

  testing::ScratchDir root;
};

// With no parent, the loaded result must equal a direct parse of the same file.
TEST_F(LoadVersion, VersionWithoutParentIsTheFileAsWritten) {
  REQUIRE_REAL_FIXTURE(file, "mojang-version-1.21.1.json");
  copy_real(file, "1.21.1");

  auto version = load_version(root.path(), "1.21.1");

  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(*version, parse(testing::read_file(file)));
}

// The profile inherits from 1.21; the real 1.21.1 document stands in for it, kept under the id
// the profile names (its own "id" key still says 1.21.1, which the merge does not read).
TEST_F(LoadVersion, RealFabricProfileOverItsMojangVersion) {
  // The child's id, inheritsFrom, mainClass and releaseTime win, "jar" becomes the parent id, and
  // every other single field is taken from the parent.
  REQUIRE_REAL_FIXTURE(parent_file, "mojang-version-1.21.1.json");
  REQUIRE_REAL_FIXTURE(profile_file, "fabric-installed-profile-fabric-loader-0.15.11-1.21.json");
  copy_real(parent_file, "1.21");
  copy_real(profile_file, "fabric-loader-0.15.11-1.21");
  const auto parent = parse(testing::read_file(parent_file));
  const auto profile = parse(testing::read_file(profile_file));

  auto version = load_version(root.path(), "fabric-loader-0.15.11-1.21");

  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(version->id, "fabric-loader-0.15.11-1.21");
  EXPECT_EQ(version->inheritsFrom, "1.21");
  EXPECT_EQ(version->mainClass, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  EXPECT_EQ(version->releaseTime, profile.releaseTime);
  EXPECT_EQ(version->jar, "1.21");

  // Parent libraries come first and the profile's are appended, with no removal of repeats.
  auto libraries = parent.libraries;
  libraries.insert(libraries.end(), profile.libraries.begin(), profile.libraries.end());
  EXPECT_EQ(version->libraries, libraries);
  EXPECT_EQ(version->libraries.size(), 97u + 8u);
  // The profile adds one jvm entry after the parent's, and it has no game entries, so the game
  // list is the parent's.
  auto jvm = parent.arguments.jvm;
  jvm.push_back(ArgumentValue::Plain("-DFabricMcEmu= net.minecraft.client.main.Main "));
  EXPECT_EQ(version->arguments.jvm, jvm);
  EXPECT_EQ(version->arguments.game, parent.arguments.game);

  EXPECT_EQ(version->assetIndex, parent.assetIndex);
  EXPECT_EQ(version->downloads, parent.downloads);
  EXPECT_EQ(version->javaVersion, parent.javaVersion);
  EXPECT_EQ(version->logging, parent.logging);
  EXPECT_EQ(version->complianceLevel, parent.complianceLevel);
}

// Libraries and both argument lists concatenate from the root down. mainClass comes from the
// middle document, javaVersion from the root, and jar is the root's id "1.20".
TEST_F(LoadVersion, ThreeLevelsMergeFromTheTop) {
  write_version("1.20", R"({"id": "1.20", "mainClass": "net.minecraft.client.main.Main",
      "javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},
      "libraries": [{"name": "g:lib:1"}], "arguments": {"game": ["--g"], "jvm": ["-Dg"]}})");
  write_version("loader-1.20", R"({"id": "loader-1.20", "inheritsFrom": "1.20", "mainClass": "loader.Main",
      "libraries": [{"name": "p:lib:1"}], "arguments": {"game": ["--p"]}})");
  write_version("pack", R"({"id": "pack", "inheritsFrom": "loader-1.20",
      "libraries": [{"name": "c:lib:1"}], "arguments": {"jvm": ["-Dc"]}})");

  auto version = load_version(root.path(), "pack");

  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(*version, parse(R"({"id": "pack", "inheritsFrom": "loader-1.20", "mainClass": "loader.Main",
      "javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},
      "libraries": [{"name": "g:lib:1"}, {"name": "p:lib:1"}, {"name": "c:lib:1"}],
      "arguments": {"game": ["--g", "--p"], "jvm": ["-Dg", "-Dc"]}, "jar": "1.20"})"));
}

// Builds a chain of exactly max_inheritance_depth documents, v0 to v(max-1). v0 has no libraries,
// so max-1 are merged, and jar ends at v0.
TEST_F(LoadVersion, LongestAllowedChainLoads) {
  write_version("v0", R"({"id": "v0"})");
  for (std::size_t i = 1; i < max_inheritance_depth; ++i) {
    write_version(
        fmt::format("v{}", i),
        fmt::format(R"({{"id": "v{}", "inheritsFrom": "v{}", "libraries": [{{"name": "l:v{}:1"}}]}})", i,
                    i - 1, i));
  }
  auto version = load_version(root.path(), fmt::format("v{}", max_inheritance_depth - 1));
  ASSERT_TRUE(version) << version.error().message();
  EXPECT_EQ(version->libraries.size(), max_inheritance_depth - 1);
  EXPECT_EQ(version->jar, "v0");
}

// A missing file at any level is an Io error. A wrong "libraries" type is a Json error, even when
// reached through a child. A non-UTF-8 byte and a sparse 5 GiB parent file are Io errors with
// their errc messages. Cycles list ids up to the first repeat, and the deep chain of max+2
// documents exceeds the limit.
TEST_F(LoadVersion, FailuresAnywhereInTheChain) {
  write_version("pack", R"({"id": "pack", "inheritsFrom": "loader"})");
  write_version("orphan", R"({"id": "orphan", "inheritsFrom": "missing"})");
  write_version("broken", R"({"id": "broken", "libraries": {}})");
  write_version("on-broken", R"({"id": "on-broken", "inheritsFrom": "broken"})");
  write_version("latin1", "{\"id\": \"caf\xe9\"}");
  write_version("on-huge", R"({"id": "on-huge", "inheritsFrom": "huge"})");
  fs::create_directories(root / "versions/huge");
  testing::write_sparse_file(root / "versions/huge/huge.json", R"({"id": "huge"})", std::uint64_t{5} << 30);
  write_version("self", R"({"id": "self", "inheritsFrom": "self"})");
  write_version("a", R"({"inheritsFrom": "b"})");
  write_version("b", R"({"inheritsFrom": "c"})");
  write_version("c", R"({"inheritsFrom": "b"})");
  for (std::size_t i = 0; i <= max_inheritance_depth; ++i) {
    write_version(fmt::format("deep{}", i), fmt::format(R"({{"inheritsFrom": "deep{}"}})", i + 1));
  }
  write_version(fmt::format("deep{}", max_inheritance_depth + 1), "{}");

  struct Case {
    const char* id;
    std::size_t variant;
    std::string message;
  };
  // The variant indexes come from default-constructed alternatives, so the cases compare error
  // kinds without relying on the order of alternatives.
  const auto io = CoreErrorVariant(core_error::Io{}).index();
  const auto json = CoreErrorVariant(core_error::Json{}).index();
  const auto other = CoreErrorVariant(core_error::Other{}).index();
  const Case cases[] = {
      {"nothing", io, "No such file or directory"},
      {"pack", io, "No such file or directory"},
      {"orphan", io, "No such file or directory"},
      {"broken", json, "libraries"},
      {"on-broken", json, "libraries"},
      {"latin1", io, std::make_error_code(std::errc::illegal_byte_sequence).message()},
      {"on-huge", io, std::make_error_code(std::errc::file_too_large).message()},
      {"self", other, "version self has an inheritsFrom cycle: self -> self"},
      {"a", other, "version a has an inheritsFrom cycle: a -> b -> c -> b"},
      {"deep0", other,
       fmt::format("version deep0 inherits through more than {} versions", max_inheritance_depth)},
  };
  // Each case checks only the error kind and a substring of the message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto version = load_version(root.path(), c.id);
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error().index(), c.variant) << version.error().diagnostic();
    EXPECT_NE(version.error().message().find(c.message), std::string::npos) << version.error().message();
  }
}

// A parent id is a folder and a file name below versions/ like any version id. Here "../outside"
// would resolve to a real document beside the version tree.
TEST_F(LoadVersion, ParentIdThatIsNotAPlainFileNameIsRefused) {
  // Each parent id with a separator, a dot name or no text is refused as InvalidVersionId carrying
  // that parent id. Asking for such an id directly is refused in the same way.
  fs::create_directories(root / "outside");
  std::ofstream(root / "outside.json") << R"({"id": "outside", "mainClass": "evil.Main"})";
  struct Case {
    const char* id;
    std::string parent;
  };
  const Case cases[] = {
      {"escape", "../outside"}, {"dots", ".."}, {"here", "."}, {"nested", "a/b"}, {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    write_version(c.id, fmt::format(R"({{"id": "{}", "inheritsFrom": "{}"}})", c.id, c.parent));
    auto version = load_version(root.path(), c.id);
    ASSERT_FALSE(version);
    // Comparing diagnostics checks both the error kind and the offending id.
    EXPECT_EQ(version.error().diagnostic(), CoreError(core_error::InvalidVersionId{c.parent}).diagnostic());
  }
  auto asked = load_version(root.path(), "../outside");
  ASSERT_FALSE(asked);
  EXPECT_EQ(asked.error().diagnostic(), CoreError(core_error::InvalidVersionId{"../outside"}).diagnostic());
}

}  // namespace
}  // namespace launch_core
