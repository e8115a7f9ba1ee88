/*
 * Tests for merging a child version record into the record it inherits from. A scalar or whole
 * record takes the child's value when the child has one, and the parent's otherwise. Library and
 * argument lists are the parent's entries followed by the child's, with nothing deduplicated. jar
 * falls back from the child to the parent, then to the child's inheritsFrom. Inputs and expected
 * results are written as JSON and read through parse_version_json.
 */
#include "merge_inherited_version.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace launch_core {
namespace {

// Parses test JSON. A parse failure becomes a test failure, and an empty record is returned so the
// test can go on.
VersionJson version(std::string_view text) {
  auto parsed = parse_version_json(text);
  EXPECT_TRUE(parsed) << parsed.error().message;
  return parsed.value_or(VersionJson{});
}

TEST(MergeInheritedVersion, ChildValuesWinAndListsFollowTheParents) {
  const auto parent = version(R"({
    "id": "1.20", "type": "release", "mainClass": "net.minecraft.client.main.Main",
    "minimumLauncherVersion": 21, "assets": "5",
    "assetIndex": {"id": "5", "sha1": "a5", "size": 1, "totalSize": 2, "url": "https://x/5.json"},
    "downloads": {"client": {"sha1": "c1", "size": 1, "url": "https://x/client.jar"},
                  "server": {"sha1": "s1", "size": 2, "url": "https://x/server.jar"}},
    "libraries": [{"name": "p:one:1"}, {"name": "p:two:1"}],
    "arguments": {"game": ["--username", "${auth_player_name}"], "jvm": ["-Xss1M"]},
    "javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},
    "logging": {"client": {"argument": "-Dlog=${path}", "type": "log4j2-xml",
                           "file": {"id": "client.xml", "sha1": "l1", "size": 3, "url": "https://x/l.xml"}}},
    "releaseTime": "2023-06-07", "time": "2023-06-07", "complianceLevel": 1})");
  // The child leaves type, assets, assetIndex, logging and releaseTime unset, so those come from
  // the parent. Its downloads hold only client, so the merge is per entry: the child's client
  // replaces the parent's and the parent's server stays. It gives game arguments but no jvm ones,
  // so game is parent then child and jvm stays the parent's.
  const auto child = version(R"({
    "id": "loader-1.20", "inheritsFrom": "1.20", "mainClass": "loader.Main", "time": "2024-01-01",
    "downloads": {"client": {"sha1": "c2", "size": 9, "url": "https://y/client.jar"}},
    "libraries": [{"name": "c:one:1"}],
    "arguments": {"game": ["--tweak"]},
    "javaVersion": {"component": "", "majorVersion": 21}})");

  // The child's Java version replaces the parent's whole record, its empty component included.
  const auto expected = version(R"({
    "id": "loader-1.20", "inheritsFrom": "1.20", "type": "release", "mainClass": "loader.Main",
    "minimumLauncherVersion": 21, "assets": "5",
    "assetIndex": {"id": "5", "sha1": "a5", "size": 1, "totalSize": 2, "url": "https://x/5.json"},
    "downloads": {"client": {"sha1": "c2", "size": 9, "url": "https://y/client.jar"},
                  "server": {"sha1": "s1", "size": 2, "url": "https://x/server.jar"}},
    "libraries": [{"name": "p:one:1"}, {"name": "p:two:1"}, {"name": "c:one:1"}],
    "arguments": {"game": ["--username", "${auth_player_name}", "--tweak"], "jvm": ["-Xss1M"]},
    "javaVersion": {"component": "", "majorVersion": 21},
    "logging": {"client": {"argument": "-Dlog=${path}", "type": "log4j2-xml",
                           "file": {"id": "client.xml", "sha1": "l1", "size": 3, "url": "https://x/l.xml"}}},
    "jar": "1.20", "releaseTime": "2023-06-07", "time": "2024-01-01", "complianceLevel": 1})");

  // Neither record sets jar, so the expected jar is the child's inheritsFrom, "1.20".
  EXPECT_EQ(merge_inherited_version(parent, child), expected);
}

TEST(MergeInheritedVersion, RecordsAreTakenWholeAndLibrariesAreNeverDeduplicated) {
  const auto parent = version(R"({
    "assetIndex": {"id": "5", "sha1": "a5", "size": 1, "totalSize": 2, "url": "https://x/5.json"},
    "libraries": [{"name": "same:lib:1"}]})");
  // The child's assetIndex has empty and zero values, yet it replaces the parent's whole record
  // instead of filling only its blanks.
  const auto child = version(R"({
    "assetIndex": {"id": "6", "sha1": "", "size": 0, "totalSize": 0, "url": ""},
    "libraries": [{"name": "same:lib:1"}]})");

  const auto merged = merge_inherited_version(parent, child);

  EXPECT_EQ(merged.assetIndex, child.assetIndex);
  // The same library name in both records gives two entries.
  EXPECT_EQ(merged.libraries.size(), 2u);
}

TEST(MergeInheritedVersion, JarComesFromTheChildThenTheParentThenTheParentsId) {
  struct Case {
    std::optional<std::string> parent_jar;
    std::optional<std::string> child_jar;
    std::optional<std::string> inherits_from;
    std::optional<std::string> expected;
  };
  // With no jar anywhere, inheritsFrom is used. A parent jar beats inheritsFrom, and a child jar
  // beats both. With none of the three set, jar stays nullopt.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "1.20", "1.20"},
      {"1.19", std::nullopt, "1.20", "1.19"},
      {"1.19", "custom", "1.20", "custom"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    VersionJson parent;
    parent.jar = c.parent_jar;
    VersionJson child;
    child.jar = c.child_jar;
    child.inheritsFrom = c.inherits_from;
    EXPECT_EQ(merge_inherited_version(parent, child).jar, c.expected)
        << c.parent_jar.value_or("-") << " " << c.child_jar.value_or("-");
  }
}

}  // namespace
}  // namespace launch_core
