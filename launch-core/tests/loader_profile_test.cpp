/*
 * Tests for the loader profile helpers: reading a profile's id, and saving a profile as JSON in
 * its own version folder under a root. Each save test makes a scratch root, calls
 * save_loader_profile, and compares the written file with what write_version_json gives for the
 * same record, so the saved text must be exactly that form. Refused profiles must leave the root
 * empty. A root where the versions folder cannot be made must give an Io error.
 */
#include "loaders/loader_profile.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core_result_text.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using test_text::error_of;

// Builds a small profile with the given id and fixed inheritsFrom and mainClass, which is enough
// for save_loader_profile to accept it when the id is valid.
VersionJson profile_with_id(std::string id) {
  VersionJson profile;
  profile.id = std::move(id);
  profile.inheritsFrom = "1.21";
  profile.mainClass = "net.fabricmc.loader.impl.launch.knot.KnotClient";
  return profile;
}

// The expected file contents: the text write_version_json produces, which the saved file must
// match byte for byte.
std::string written_form(const VersionJson& version) {
  std::string text;
  write_version_json(version, text);
  return text;
}

// An empty VersionJson has no id, so the result is the MissingField error for "loader profile" and
// "id", compared by its diagnostic text.
TEST(LoaderProfileId, TheProfilesIdOrMissingField) {
  EXPECT_EQ(loader_profile_id(profile_with_id("fabric-loader-0.15.11-1.21")), "fabric-loader-0.15.11-1.21");
  EXPECT_EQ(error_of(loader_profile_id(VersionJson{})),
            CoreError(core_error::MissingField{"loader profile", "id"}).diagnostic());
}

TEST(SaveLoaderProfile, WritesThePrettyFormInItsVersionFolder) {
  testing::ScratchDir root;
  const auto profile = profile_with_id("quilt-loader-0.29.2-1.21");
  auto path = save_loader_profile(root.path(), profile);
  ASSERT_TRUE(path) << path.error().diagnostic();
  // The id names both the folder and the file: versions/<id>/<id>.json under the root.
  EXPECT_EQ(*path, root / "versions/quilt-loader-0.29.2-1.21/quilt-loader-0.29.2-1.21.json");
  EXPECT_EQ(testing::read_file(*path), written_form(profile));
}

TEST(SaveLoaderProfile, ReplacesAnEarlierFile) {
  testing::ScratchDir root;
  const auto path = root / "versions/p/p.json";
  fs::create_directories(path.parent_path());
  // The earlier file is 10000 bytes, longer than the new text, so any leftover tail would make the
  // comparison fail; saving must truncate.
  std::ofstream(path) << std::string(10000, 'x');
  const auto profile = profile_with_id("p");
  ASSERT_TRUE(save_loader_profile(root.path(), profile));
  EXPECT_EQ(testing::read_file(path), written_form(profile));
}

TEST(SaveLoaderProfile, KeysTheVersionRecordDoesNotKnowAreDropped) {
  REQUIRE_REAL_FIXTURE(fixture, "fabric-installed-profile-fabric-loader-0.15.11-1.21.json");
  auto profile = parse_version_json(testing::read_file(fixture));
  ASSERT_TRUE(profile) << profile.error().message;
  // The same profile with keys of its own, at the top and inside a library.
  auto extended =
      parse_version_json(R"({"id":"x","custom":{"a":1},"libraries":[{"name":"a:b:1","md5":"00"}]})");
  ASSERT_TRUE(extended) << extended.error().message;

  testing::ScratchDir root;
  // Each saved file must equal the written form, hold neither unknown key, and parse back to an
  // equal record, so parsing drops unknown keys and saving round-trips.
  for (const auto& version : {*profile, *extended}) {
    auto path = save_loader_profile(root.path(), version);
    ASSERT_TRUE(path) << path.error().diagnostic();
    const auto text = testing::read_file(*path);
    EXPECT_EQ(text, written_form(version));
    EXPECT_EQ(text.find("custom"), std::string::npos);
    EXPECT_EQ(text.find("md5"), std::string::npos);
    EXPECT_EQ(parse_version_json(text), version);
  }
}

TEST(SaveLoaderProfile, RefusedBeforeWritingAnything) {
  testing::ScratchDir root;
  struct Case {
    VersionJson profile;
    CoreError expected;
  };
  // The cases are no id, an empty id, "..", an upward path, an id with a separator, and an id with
  // an embedded NUL. The last is built with an explicit length of 3 so the NUL is kept.
  const Case cases[] = {
      {VersionJson{}, core_error::MissingField{"loader profile", "id"}},
      {profile_with_id(""), core_error::InvalidVersionId{""}},
      {profile_with_id(".."), core_error::InvalidVersionId{".."}},
      {profile_with_id("../../escape"), core_error::InvalidVersionId{"../../escape"}},
      {profile_with_id("a/b"), core_error::InvalidVersionId{"a/b"}},
      {profile_with_id(std::string("a\0b", 3)), core_error::InvalidVersionId{std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(save_loader_profile(root.path(), c.profile)), c.expected.diagnostic());
  }
  // No case may create even the versions folder, so every check runs before the filesystem is
  // touched.
  EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(SaveLoaderProfile, UnwritableRootIsIo) {
  testing::ScratchDir root;
  // A regular file named versions blocks making the folder, and the save must report this as Io,
  // not as another error kind.
  std::ofstream(root / "versions") << "a file where the folder should be";
  auto path = save_loader_profile(root.path(), profile_with_id("p"));
  ASSERT_FALSE(path);
  EXPECT_TRUE(std::holds_alternative<core_error::Io>(path.error())) << path.error().diagnostic();
}

}  // namespace
}  // namespace launch_core
