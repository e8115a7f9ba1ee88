/*
 * Tests for reading Maven metadata text with regular expressions that never match across a line
 * feed. capture_first returns the first group of the first match, or a MissingField error naming
 * the field. parse_maven_metadata uses it for latest and release, both of which are required. It
 * collects every version element that matches within one line, in document order. A real fixture
 * checks the count and the ordering at scale.
 */
#include "loaders/maven_metadata.hpp"

#include <gtest/gtest.h>

#include "core_result_text.hpp"
#include "testing/fixtures.hpp"

namespace launch_core {
namespace {

using core_error::MissingField;
using test_text::error_of;
using test_text::text_or_error;

// The diagnostic of a MissingField error under "maven metadata", which is the form
// parse_maven_metadata reports.
std::string missing(std::string field) {
  return CoreError(MissingField{"maven metadata", std::move(field)}).diagnostic();
}

TEST(CaptureFirst, FirstLazyMatchOnOneLine) {
  const re2::RE2 pattern("<v>(.*?)</v>");
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"<v>a</v><v>b</v>", "a"},      // lazy: stops at the first closing tag
      {"x<v></v>", ""},               // an empty element is a value
      {"<v>a\n</v>\n<v>b</v>", "b"},  // a match never crosses a line end
      {"<v>a\r</v>", "a\r"},          // only the line feed ends a line
      {"<v>a\n</v>", missing("thing")},
      {"", missing("thing")},
  };
  for (const auto& c : cases) {
    // The text is streamed on failure so the failing case can be seen.
    EXPECT_EQ(text_or_error(capture_first(c.text, pattern, "thing")), c.expected) << c.text;
  }
}

TEST(ParseMavenMetadata, ReadsLatestReleaseAndEveryVersionInOrder) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<metadata>\n  <versioning>\n    <latest>2.0</latest>\n"
      "    <release>1.9</release>\n    <versions>\n      <version>1.0</version>\n"
      "      <version>2.0</version><version>1.5</version>\n      <version>broken\n</version>\n"
      "      <version></version>\n    </versions>\n  </versioning>\n</metadata>\n";
  // The broken element, with its closing tag on the next line, is skipped. The empty element is
  // kept as "". The two elements that share a line are both read, left to right.
  EXPECT_EQ(parse_maven_metadata(text), (MavenMetadata{"2.0", "1.9", {"1.0", "2.0", "1.5", ""}}));
}

TEST(ParseMavenMetadata, LatestAndReleaseAreBothRequired) {
  const std::string versions = "<versions><version>1.20.1-47.3.0</version></versions>";
  // Each input lacks one required tag. In the third, latest's value starts after a line feed, so
  // it cannot match and latest counts as missing.
  EXPECT_EQ(error_of(parse_maven_metadata("<latest>1</latest>" + versions)), missing("release"));
  EXPECT_EQ(error_of(parse_maven_metadata("<release>1</release>" + versions)), missing("latest"));
  EXPECT_EQ(error_of(parse_maven_metadata("<latest>\n1</latest><release>1</release>")), missing("latest"));
}

TEST(ParseMavenMetadata, RealForgeMetadata) {
  REQUIRE_REAL_FIXTURE(path, "forge-maven-metadata.xml");
  auto metadata = parse_maven_metadata(testing::read_file(path));
  ASSERT_TRUE(metadata) << metadata.error().message();
  EXPECT_EQ(metadata->latest, "1.21-51.0.33");
  EXPECT_EQ(metadata->release, "1.21-51.0.33");
  // front and back are the first and last version elements in the file, so the list keeps document
  // order.
  ASSERT_EQ(metadata->versions.size(), 4510u);
  EXPECT_EQ(metadata->versions.front(), "1.21-51.0.33");
  EXPECT_EQ(metadata->versions.back(), "1.1-1.3.2.1");
}

}  // namespace
}  // namespace launch_core
