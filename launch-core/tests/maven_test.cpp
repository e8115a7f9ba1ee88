/*
 * Tests for parsing group:artifact:version[:classifier][@extension] coordinates and mapping them
 * to a relative repository path. The extension defaults to jar, and everything after the first "@"
 * is taken as the extension. Malformed text, or any piece that could lead out of the libraries
 * directory, is refused with an InvalidMavenCoordinate error that carries the whole input. The
 * path is the group's dotted levels as directories, then artifact and version, then the file
 * artifact-version[-classifier].extension.
 */
#include "maven.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

TEST(MavenCoordinate, ParsesAndMapsToItsPath) {
  struct Case {
    const char* text;
    MavenCoordinate coordinate;
    const char* path;
  };
  // With a classifier the file name becomes artifact-version-classifier.extension. A three-piece
  // coordinate with an "@" keeps classifier nullopt and replaces jar with the given extension.
  const Case cases[] = {
      {"com.mojang:text2speech:1.11.3",
       {"com.mojang", "text2speech", "1.11.3", std::nullopt, "jar"},
       "com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar"},
      {"net.java.jinput:jinput-platform:2.0.5:natives-osx",
       {"net.java.jinput", "jinput-platform", "2.0.5", "natives-osx", "jar"},
       "net/java/jinput/jinput-platform/2.0.5/jinput-platform-2.0.5-natives-osx.jar"},
      {"de.oceanlabs.mcp:mcp_config:1.20.1-20230612.114412@zip",
       {"de.oceanlabs.mcp", "mcp_config", "1.20.1-20230612.114412", std::nullopt, "zip"},
       "de/oceanlabs/mcp/mcp_config/1.20.1-20230612.114412/mcp_config-1.20.1-20230612.114412.zip"},
      {"net.minecraft:client:1.20.1:mappings@txt",
       {"net.minecraft", "client", "1.20.1", "mappings", "txt"},
       "net/minecraft/client/1.20.1/client-1.20.1-mappings.txt"},
      // Everything after the first "@" is the extension, ":" and "@" included.
      {"a:b:1@x:y@z", {"a", "b", "1", std::nullopt, "x:y@z"}, "a/b/1/b-1.x:y@z"},
      // Empty group levels add no directory.
      {"org..lwjgl.:lwjgl:3.3.1",
       {"org..lwjgl.", "lwjgl", "3.3.1", std::nullopt, "jar"},
       "org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"},
      {"single:b:1", {"single", "b", "1", std::nullopt, "jar"}, "single/b/1/b-1.jar"},
  };
  for (const auto& c : cases) {
    auto coordinate = parse_maven_coordinate(c.text);
    // The parse error is shown on failure so the offending coordinate is named.
    ASSERT_TRUE(coordinate) << c.text << ": " << coordinate.error().message();
    EXPECT_EQ(*coordinate, c.coordinate) << c.text;
    EXPECT_EQ(maven_coordinate_path(*coordinate), c.path) << c.text;
  }
}

TEST(MavenCoordinate, RefusesMalformedNamesWithTheWholeText) {
  // Refused inputs include two or five pieces, any empty piece (also an empty classifier or
  // extension), and any piece that is "..", holds "/" or "\", or starts with "/".
  const char* refused[] = {
      "",
      "a:b",
      "a:b:1:c:d",
      ":b:1",
      "a::1",
      "a:b:",
      "a:b:1:",
      "a:b:1@",
      "a:b:1:c@",
      "@jar",
      // Pieces that would lead out of the libraries directory.
      "..:b:1",
      "a:..:1",
      "a:b:..",
      "a:b:1:..",
      "a:b:1@..",
      "/etc:b:1",
      "a:/b:1",
      "a:b:1/../../x",
      "a:b:1:x/y",
      "a:b:1@/zip",
      "a:b:1@z/../../x",
      "a\\b:c:1",
      "a:b\\..\\..:1",
      "a:b:1:c\\d",
      "a:b:1@z\\y",
  };
  for (const char* text : refused) {
    auto coordinate = parse_maven_coordinate(text);
    ASSERT_FALSE(coordinate) << text << " parsed";
    // The error must be of the InvalidMavenCoordinate kind and hold the exact input text, not a
    // single piece of it.
    const auto* error = std::get_if<core_error::InvalidMavenCoordinate>(&coordinate.error());
    ASSERT_NE(error, nullptr) << text;
    EXPECT_EQ(error->coordinate, text);
  }
}

}  // namespace
}  // namespace launch_core
