/*
 * Tests how Forge and NeoForge versions are chosen from maven metadata lists.
 * compare_maven_versions compares numbers as numbers and ranks a qualified version below its
 * release. pick_forge_version takes the greatest entry for a Minecraft version by that order,
 * whatever the list order. neoforge_version_prefix maps a Minecraft version to the start of its
 * NeoForge versions, and pick_neoforge_version selects among the entries that start with it.
 * forge_version_id inserts "-forge" at the first dash.
 */
#include "loaders/forge_versions.hpp"

#include <gtest/gtest.h>

#include "core_result_text.hpp"
#include "loaders/maven_metadata.hpp"
#include "loaders/maven_version_order.hpp"
#include "testing/fixtures.hpp"

namespace launch_core {
namespace {

using core_error::LoaderVersionNotFound;

using test_text::text_or_error;

// Failed picks name the Minecraft version in the form "latest for Minecraft X".
std::string not_found(ModLoader loader, std::string minecraft) {
  return CoreError(LoaderVersionNotFound{loader, "latest for Minecraft " + minecraft}).diagnostic();
}

// Leading zeros make no difference ("007" equals "7"), and 23-digit numbers still compare
// correctly, beyond the range of 64-bit integers.
TEST(MavenVersionOrder, ComparesNumbersAsNumbersAndQualifiersBelowReleases) {
  struct Case {
    std::string_view a, b;
    std::strong_ordering expected;
  };
  const Case cases[] = {
      {"47.3.10", "47.3.9", std::strong_ordering::greater},
      {"1.20.1-47.0.0", "1.20.1-47.3.7", std::strong_ordering::less},
      {"14.23.5.2860", "14.23.4.2720-4627", std::strong_ordering::greater},
      {"21.0.0-beta", "21.0.0", std::strong_ordering::less},
      {"21.0.1", "21.0.0-beta", std::strong_ordering::greater},
      {"1.0", "1.0.1", std::strong_ordering::less},
      {"007", "7", std::strong_ordering::equal},
      {"99999999999999999999999", "99999999999999999999998", std::strong_ordering::greater},
      {"1.0-alpha", "1.0-beta", std::strong_ordering::less},
      {"1.0", "1.0", std::strong_ordering::equal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_maven_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Each case is also checked reversed: for less, expected <=> 0 is less, and 0 <=> less gives
    // greater.
    EXPECT_EQ(compare_maven_versions(c.b, c.a), 0 <=> (c.expected <=> 0)) << c.b << " vs " << c.a;
  }
}

// "1.20.10-99.0.0" must not count for 1.20.1, so the match has to end at the dash. Because the
// list is unordered, picking by position would return 47.1.0 instead of 47.3.7.
TEST(PickForgeVersion, NewestOfTheMinecraftVersionWhateverTheListOrder) {
  const std::vector<std::string> versions = {"1.20.1-47.1.0", "1.20.10-99.0.0", "1.20.1-47.3.7",
                                             "1.20.1-47.0.0", "1.20-46.0.14"};
  EXPECT_EQ(text_or_error(pick_forge_version(versions, "1.20.1")), "1.20.1-47.3.7");
  EXPECT_EQ(text_or_error(pick_forge_version(versions, "1.20")), "1.20-46.0.14");
  EXPECT_EQ(text_or_error(pick_forge_version(versions, "1.19.2")), not_found(ModLoader::Forge, "1.19.2"));
  EXPECT_EQ(text_or_error(pick_forge_version({}, "1.20.1")), not_found(ModLoader::Forge, "1.20.1"));
}

TEST(PickForgeVersion, RealForgeMetadataListsNewestFirst) {
  REQUIRE_REAL_FIXTURE(path, "forge-maven-metadata.xml");
  auto metadata = parse_maven_metadata(testing::read_file(path));
  ASSERT_TRUE(metadata) << metadata.error().message();
  // Each Minecraft version's builds come newest first here, so the last one listed is the oldest.
  EXPECT_EQ(metadata->versions.back(), "1.1-1.3.2.1");
  EXPECT_EQ(text_or_error(pick_forge_version(metadata->versions, "1.20.1")), "1.20.1-47.3.7");
  EXPECT_EQ(text_or_error(pick_forge_version(metadata->versions, "1.12.2")), "1.12.2-14.23.5.2860");
  EXPECT_EQ(text_or_error(pick_forge_version(metadata->versions, "1.21")), "1.21-51.0.33");
  EXPECT_EQ(text_or_error(pick_forge_version(metadata->versions, "1.21.1")), "1.21.1-52.0.8");
  // The fixture has nothing for 1.2, though versions such as "1.20.1" begin with those characters.
  EXPECT_EQ(text_or_error(pick_forge_version(metadata->versions, "1.2")), not_found(ModLoader::Forge, "1.2"));
}

// Versions starting with 1 take their second and third numbers ("1.21.4" gives "21.4."), with a
// missing third number read as 0. In the cases shown, versions from 26 up keep all their numbers
// and add ".0." when there are only two. Below 26, extra or empty parts, letters, a sign and an
// oversize number all give no prefix.
TEST(NeoForgeVersionPrefix, FromBothNumberingSchemes) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"1.20.1", "20.1."},        {"1.21", "21.0."},
      {"1.21.4", "21.4."},        {"26.1", "26.1.0."},
      {"26.1.2", "26.1.2."},      {"25.1", std::nullopt},
      {"1.20.1.2", std::nullopt}, {"26", std::nullopt},
      {"1.", std::nullopt},       {"1.21.", std::nullopt},
      {"1.21a", std::nullopt},    {"27.0", "27.0.0."},
      {"26.1.2.3", std::nullopt}, {"26..1", std::nullopt},
      {"+26.1", std::nullopt},    {"4294967322.1", std::nullopt},
      {"24w14a", std::nullopt},   {"", std::nullopt},
  };
  for (const auto& [minecraft, prefix] : cases) {
    EXPECT_EQ(neoforge_version_prefix(minecraft), prefix) << minecraft;
  }
}

// A small maven-metadata.xml in the NeoForge repository's shape (no real copy is at hand).
constexpr std::string_view kNeoForgeMetadata = R"(<?xml version="1.0" encoding="UTF-8"?>
<metadata>
  <groupId>net.neoforged</groupId>
  <artifactId>neoforge</artifactId>
  <versioning>
    <latest>26.1.0.5-beta</latest>
    <release>26.1.0.5-beta</release>
    <versions>
      <version>20.2.3-beta</version>
      <version>20.4.80-beta</version>
      <version>21.0.0-beta</version>
      <version>21.0.167</version>
      <version>21.1.1</version>
      <version>21.1.248</version>
      <version>21.10.3-beta</version>
      <version>26.1.0.1-beta</version>
      <version>26.1.0.5-beta</version>
      <version>26.1.1.2</version>
    </versions>
    <lastUpdated>20260801000000</lastUpdated>
  </versioning>
</metadata>
)";

TEST(PickNeoForgeVersion, SmallNeoForgeMetadata) {
  auto metadata = parse_maven_metadata(kNeoForgeMetadata);
  ASSERT_TRUE(metadata) << metadata.error().message();
  const auto& versions = metadata->versions;
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "1.21")), "21.0.167");
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "1.21.1")), "21.1.248");
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "1.21.10")), "21.10.3-beta");
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "1.20.2")), "20.2.3-beta");
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "26.1")), "26.1.0.5-beta");
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "26.1.1")), "26.1.1.2");
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "1.21.4")),
            not_found(ModLoader::NeoForge, "1.21.4"));
  EXPECT_EQ(text_or_error(pick_neoforge_version(versions, "25.1")), not_found(ModLoader::NeoForge, "25.1"));
}

// Only the first dash counts, so later dashes stay in place, and a leading dash gives an id that
// starts with "-forge". A version with no dash is refused as an invalid id.
TEST(ForgeVersionId, SplitsAtTheFirstDash) {
  EXPECT_EQ(text_or_error(forge_version_id("1.20.1-47.3.0")), "1.20.1-forge-47.3.0");
  EXPECT_EQ(text_or_error(forge_version_id("1.10-12.18.0.2000-1.10.0")), "1.10-forge-12.18.0.2000-1.10.0");
  EXPECT_EQ(text_or_error(forge_version_id("-1")), "-forge-1");
  EXPECT_EQ(text_or_error(forge_version_id("47.3.0")),
            CoreError(core_error::InvalidVersionId{"47.3.0"}).diagnostic());
}

}  // namespace
}  // namespace launch_core
