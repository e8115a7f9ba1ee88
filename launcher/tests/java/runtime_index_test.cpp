/*
 * Tests how the runtime index is read and how one entry is chosen for a component.
 * read_runtime_index turns a JSON document into a map from platform to component to a list of
 * entries. choose_runtime walks runtime_platform_keys in order and takes the front entry of the
 * first platform whose list for the component is non-empty. Every failure of either step must be
 * the Install variant, with a French display text compared whole or by prefix.
 */
#include "java/runtime_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fixtures.hpp"

namespace launcher {
namespace {

// Turns a choice that should have failed into one string to compare. A success yields "(chosen
// <platform>)", which never equals an expected error. A failure of any variant other than Install
// is flagged, but its text is still returned so the comparison also runs.
std::string failure(const AppResult<ChosenRuntime>& chosen) {
  if (chosen) return "(chosen " + chosen->platform + ")";
  EXPECT_TRUE(std::holds_alternative<app_error::Install>(chosen.error())) << chosen.error().diagnostic();
  return chosen.error().display();
}

// The order does not depend on the machine running the test. The arm64 key comes first, so it wins
// whenever both platforms offer the component.
TEST(RuntimeIndex, TheAppleSiliconRuntimeFirstThenTheIntelOneOnEveryHost) {
  EXPECT_EQ(runtime_platform_keys(), (std::array<std::string_view, 2>{"mac-os-arm64", "mac-os"}));
}

TEST(RuntimeIndex, RealIndexGivesEachComponentItsPlatform) {
  REQUIRE_REAL_FIXTURE(fixture, "mojang-java-runtime-all.json");
  auto index = read_runtime_index(testing::read_file(fixture));
  ASSERT_TRUE(index) << index.error().diagnostic();

  struct Case {
    std::string component;
    std::string platform;
    std::string manifest_sha1;
    std::string version;
  };
  // Gamma and delta are offered for both platforms and resolve to arm64. Alpha and jre-legacy have
  // an empty or absent arm64 list, so choose_runtime falls through to mac-os.
  const std::vector<Case> cases = {
      // Offered to both: the Apple Silicon build wins.
      {"java-runtime-gamma", "mac-os-arm64", "e0c8d5ccfe8cfb38075ff1b7f6352d7b03fd7868", "17.0.15"},
      {"java-runtime-delta", "mac-os-arm64", "78b4178415da0ae9c738e65dd66ac57e4c8a4bcc", "21.0.7"},
      // Listed for Apple Silicon with no entries, or not at all: the Intel build.
      {"java-runtime-alpha", "mac-os", "", ""},
      {"jre-legacy", "mac-os", "", ""},
  };
  for (const Case& c : cases) {
    auto chosen = choose_runtime(*index, c.component);
    ASSERT_TRUE(chosen) << c.component << ": " << chosen.error().diagnostic();
    EXPECT_EQ(chosen->platform, c.platform) << c.component;
    // The expected entry is read back from the parsed index itself: the front of the list for the
    // chosen platform, never a later element.
    const RuntimeEntry& expected = index->at(c.platform).at(c.component).front();
    EXPECT_EQ(chosen->entry, expected) << c.component;
    EXPECT_TRUE(chosen->entry.manifest.url.starts_with("https://")) << c.component;
    // Rows with an empty digest check only the platform and the entry. The others also require the
    // digest inside the manifest URL and the exact version name.
    if (!c.manifest_sha1.empty()) {
      EXPECT_NE(chosen->entry.manifest.url.find(c.manifest_sha1), std::string::npos) << c.component;
      ASSERT_TRUE(chosen->entry.version && chosen->entry.version->name) << c.component;
      EXPECT_EQ(*chosen->entry.version->name, c.version);
    }
  }

  // Only offered for Windows.
  EXPECT_EQ(
      failure(choose_runtime(*index, "minecraft-java-exe")),
      "Erreur d'installation : aucun runtime Java « minecraft-java-exe » disponible pour cette plateforme");
}

// Shows that only the two mac keys and the front entry matter. linux is ignored. mac-os-arm64 has
// no "jre", so the choice falls to mac-os. The second mac-os entry is passed over even though it
// carries a version name.
TEST(RuntimeIndex, EntriesBeyondTheFirstAndOtherPlatformsAreNotUsed) {
  auto index = read_runtime_index(R"({
    "linux": {"jre": [{"manifest": {"url": "https://l/m.json"}}]},
    "mac-os": {"jre": [{"manifest": {"url": "https://first"}, "version": {"name": null}},
                       {"manifest": {"url": "https://second"}, "version": {"name": "2"}}]},
    "mac-os-arm64": {}
  })");
  ASSERT_TRUE(index) << index.error().diagnostic();

  auto chosen = choose_runtime(*index, "jre");
  ASSERT_TRUE(chosen) << chosen.error().diagnostic();
  EXPECT_EQ(chosen->platform, "mac-os");
  // A null "name" reads the same as a default RuntimeVersion.
  EXPECT_EQ(chosen->entry, (RuntimeEntry{{"https://first"}, RuntimeVersion{}}));

  // Component lookup is case-sensitive: "JRE" matches nothing, although "jre" is present.
  EXPECT_EQ(failure(choose_runtime(*index, "JRE")),
            "Erreur d'installation : aucun runtime Java « JRE » disponible pour cette plateforme");
  // An empty index fails with the same message instead of throwing.
  EXPECT_EQ(failure(choose_runtime(RuntimeIndex{}, "jre")),
            "Erreur d'installation : aucun runtime Java « jre » disponible pour cette plateforme");
}

// Each document breaks the shape at a different depth: not JSON, a top-level array, a platform
// that is an array, a component that is an object, an entry without manifest, and a URL that is a
// number.
TEST(RuntimeIndex, ADocumentOfAnotherShapeIsUnreadable) {
  const std::vector<std::string> documents = {
      "<html><body>502 Bad Gateway</body></html>",
      "[]",
      R"({"mac-os": []})",
      R"({"mac-os": {"jre": {}}})",
      // A platform that is never used must still have the index's shape.
      R"({"gamecore": {"jre": [{"version": {"name": "1"}}]}})",
      R"({"mac-os": {"jre": [{"manifest": {"url": 7}}]}})",
  };
  for (const std::string& document : documents) {
    auto index = read_runtime_index(document);
    ASSERT_FALSE(index) << document;
    // The whole document is validated, including platforms choose_runtime never looks at.
    EXPECT_TRUE(std::holds_alternative<app_error::Install>(index.error())) << index.error().diagnostic();
    EXPECT_TRUE(
        index.error().display().starts_with("Erreur d'installation : liste des runtimes Java illisible ("))
        << index.error().display();
  }
}

}  // namespace
}  // namespace launcher
