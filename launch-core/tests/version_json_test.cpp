/*
 * Tests parse_version_json and write_version_json on small documents. The tests cover which keys
 * are read and how, which null and missing values are accepted or refused, the error text with its
 * location path, and the exact pretty text written. The helpers turn results into strings so cases
 * compare text. error_of returns "(read)" for a document that parses, so a wrong acceptance shows
 * up in the failure message.
 */
#include "version_json.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace launch_core {
namespace {

// Uses a fresh buffer, because write_version_json appends to what the buffer already holds.
std::string written(const VersionJson& version) {
  std::string out;
  write_version_json(version, out);
  return out;
}

std::string error_of(std::string_view document) {
  auto version = parse_version_json(document);
  return version ? std::string("(read)") : version.error().message;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Writing emits every top-level key in one fixed order, even when the record is default. Absent
// values are written as null, maps as {}, libraries as [], and arguments with both empty lists, so
// absence shows up as null rather than as a missing key.
TEST(VersionJson, EmptyObjectIsAValidVersionWrittenAsAll17Keys) {
  auto version = parse_version_json("{}");
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_EQ(*version, VersionJson{});
  EXPECT_EQ(written(*version),
            "{\n"
            "  \"id\": null,\n"
            "  \"inheritsFrom\": null,\n"
            "  \"type\": null,\n"
            "  \"mainClass\": null,\n"
            "  \"minimumLauncherVersion\": null,\n"
            "  \"assets\": null,\n"
            "  \"assetIndex\": null,\n"
            "  \"downloads\": {},\n"
            "  \"libraries\": [],\n"
            "  \"arguments\": {\n"
            "    \"game\": [],\n"
            "    \"jvm\": []\n"
            "  },\n"
            "  \"minecraftArguments\": null,\n"
            "  \"javaVersion\": null,\n"
            "  \"logging\": {},\n"
            "  \"jar\": null,\n"
            "  \"releaseTime\": null,\n"
            "  \"time\": null,\n"
            "  \"complianceLevel\": null\n"
            "}");
}

// Null has two meanings. For an optional value it reads like the key being absent. For a
// collection (a map, a list, or the arguments record) it is refused with an invalid type error
// that ends with the path.
TEST(VersionJson, NullIsAbsentForOptionalValuesAndRefusedForCollections) {
  struct Pair {
    const char* with_null;
    const char* without;
  };
  const Pair absent_when_null[] = {
      {R"({"id": null})", "{}"},
      {R"({"assetIndex": null, "javaVersion": null, "jar": null})", "{}"},
      {R"({"libraries": [{"name": "a:b:1", "url": null, "downloads": null, "natives": null, "extract": null}]})",
       R"({"libraries": [{"name": "a:b:1"}]})"},
      {R"({"libraries": [{"name": "a:b:1", "downloads": {"artifact": null}}]})",
       R"({"libraries": [{"name": "a:b:1", "downloads": {}}]})"},
      {R"({"libraries": [{"name": "a:b:1", "rules": [{"action": "allow", "os": null, "features": null}]}]})",
       R"({"libraries": [{"name": "a:b:1", "rules": [{"action": "allow"}]}]})"},
      {R"({"libraries": [{"name": "a:b:1", "rules": [{"action": "allow", "os": {"name": null}}]}]})",
       R"({"libraries": [{"name": "a:b:1", "rules": [{"action": "allow", "os": {}}]}]})"},
  };
  // Each form holding nulls must parse to the same record as the form that leaves those keys out.
  for (const auto& pair : absent_when_null) {
    auto with_null = parse_version_json(pair.with_null);
    auto without = parse_version_json(pair.without);
    ASSERT_TRUE(with_null) << pair.with_null << ": " << with_null.error().message;
    ASSERT_TRUE(without) << pair.without << ": " << without.error().message;
    EXPECT_EQ(*with_null, *without) << pair.with_null;
  }

  struct Case {
    const char* document;
    const char* where;
  };
  const Case refused[] = {
      {R"({"downloads": null})", "downloads"},
      {R"({"libraries": null})", "libraries"},
      {R"({"arguments": null})", "arguments"},
      {R"({"logging": null})", "logging"},
      {R"({"arguments": {"game": null}})", "arguments.game"},
      {R"({"arguments": {"jvm": null}})", "arguments.jvm"},
      {R"({"libraries": [{"name": "a:b:1", "rules": null}]})", "libraries[0].rules"},
      {R"({"libraries": [{"name": "a:b:1", "downloads": {"classifiers": null}}]})",
       "libraries[0].downloads.classifiers"},
  };
  // Only the start of the message and its " at path" ending are fixed; the middle, naming the
  // expected type, is left free.
  for (const auto& c : refused) {
    const std::string error = error_of(c.document);
    EXPECT_TRUE(error.starts_with("invalid type: found null")) << c.document << ": " << error;
    EXPECT_TRUE(error.ends_with(fmt::format(" at {}", c.where))) << c.document << ": " << error;
  }
}

// A missing required field is named together with the path of the record that lacks it, with list
// positions written as [0].
TEST(VersionJson, MissingRequiredFieldsAreNamed) {
  struct Case {
    const char* document;
    const char* error;
  };
  const Case cases[] = {
      {R"({"assetIndex": {"id": "1", "sha1": "a", "size": 1, "url": "u"}})",
       R"(missing field "totalSize" at assetIndex)"},
      {R"({"libraries": [{"url": "https://x/"}]})", R"(missing field "name" at libraries[0])"},
      {R"({"libraries": [{"name": "a:b:1", "downloads": {"artifact": {}}}]})",
       R"(missing field "path" at libraries[0].downloads.artifact)"},
      {R"({"javaVersion": {"majorVersion": 8}})", R"(missing field "component" at javaVersion)"},
      {R"({"logging": {"client": {"argument": "a", "type": "t"}}})",
       R"(missing field "file" at logging.client)"},
      {R"({"downloads": {"client": {"sha1": "a", "size": 1}}})",
       R"(missing field "url" at downloads.client)"},
      {R"({"libraries": [{"name": "a:b:1", "rules": [{"os": {"name": "osx"}}]}]})",
       R"(missing field "action" at libraries[0].rules[0])"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.document), c.error) << c.document;
}

// A name alone gives empty rules and leaves every other field unset; rules is a plain list, so its
// absence reads as empty rather than as nullopt.
TEST(VersionJson, LibraryWithOnlyANameHasNothingElse) {
  auto version = parse_version_json(R"({"libraries": [{"name": "com.mojang:text2speech:1.11.3"}]})");
  ASSERT_TRUE(version) << version.error().message;
  ASSERT_EQ(version->libraries.size(), 1u);
  const Library only_name{.name = "com.mojang:text2speech:1.11.3",
                          .url = std::nullopt,
                          .rules = {},
                          .downloads = std::nullopt,
                          .natives = std::nullopt,
                          .extract = std::nullopt};
  EXPECT_EQ(version->libraries[0], only_name);
}

// Keys match case-sensitively, so "MainClass" is not read as mainClass. Unknown keys, however
// deeply nested, are dropped and never written back.
TEST(VersionJson, KeysMatchExactlyAndOthersAreDropped) {
  auto version = parse_version_json(R"({"MainClass": "a.B", "extra": {"x": [1, {"y": null}]}, "id": "1"})");
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_EQ(version->mainClass, std::nullopt);
  EXPECT_EQ(version->id, "1");
  EXPECT_FALSE(contains(written(*version), "MainClass"));
  EXPECT_FALSE(contains(written(*version), "extra"));
}

// A repeated key is refused in a record, and the message names the record's path when it is not
// the top level. In a map such as downloads the later entry replaces the earlier one instead.
TEST(VersionJson, RepeatedKeyRefusedInRecordsLastWinsInMaps) {
  EXPECT_EQ(error_of(R"({"id": "a", "id": "a"})"), R"(duplicate field "id")");
  EXPECT_EQ(error_of(R"({"arguments": {"game": [], "game": []}})"), R"(duplicate field "game" at arguments)");

  auto version = parse_version_json(
      R"({"downloads": {"client": {"sha1": "1", "size": 1, "url": "a"},
                        "client": {"sha1": "2", "size": 2, "url": "b"}}})");
  ASSERT_TRUE(version) << version.error().message;
  // Only the second client, with sha1 "2", remains.
  EXPECT_EQ(version->downloads, (std::unordered_map<std::string, DownloadInfo>{{"client", {"2", 2, "b"}}}));
}

// An argument is either a bare string or an object with optional rules and a value that is a
// string or a list of strings; extra keys in the object are ignored.
TEST(VersionJson, ArgumentValueAlternatives) {
  auto version = parse_version_json(R"({"arguments": {"game": [
      "--demo",
      {"value": "--x"},
      {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": ["--a", "b"], "extra": 1},
      {"value": ["--one"]}]}})");
  ASSERT_TRUE(version) << version.error().message;
  // A missing rules key reads as an empty list, and the value keeps whether it was a string or a
  // list, even with one element.
  const std::vector<ArgumentValue> expected = {
      ArgumentValue{"--demo"},
      ArgumentValue{RuledArgument{{}, StringOrVec{"--x"}}},
      ArgumentValue{RuledArgument{{Rule{RuleAction::Allow, std::nullopt, {{{"is_demo_user", true}}}}},
                                  StringOrVec{StringOrVec::Many{"--a", "b"}}}},
      ArgumentValue{RuledArgument{{}, StringOrVec{StringOrVec::Many{"--one"}}}},
  };
  EXPECT_EQ(version->arguments.game, expected);
  // A one-element list stays a list when written back.
  EXPECT_TRUE(contains(written(*version), "\"value\": [\n          \"--one\"\n"));
  // The written text parses back to the record it came from.
  EXPECT_EQ(parse_version_json(written(*version)), *version);

  // Entries that fit no alternative: no value, a number, a list holding a number, a null value, a
  // repeated key, an unknown action, null rules, and bare scalars other than strings.
  const char* no_alternative[] = {
      R"({"rules": []})",
      R"({"value": 5})",
      R"({"value": ["a", 1]})",
      R"({"value": null})",
      R"({"value": "a", "value": "a"})",
      R"({"rules": [{"action": "deny"}], "value": "a"})",
      R"({"rules": null, "value": "a"})",
      "5",
      "true",
      "null",
  };
  for (const char* entry : no_alternative) {
    // Each bad entry follows a valid "ok", so the error always names index [1] and gives no inner
    // cause. The doubled braces are fmt escapes for literal braces, and {} takes the entry.
    EXPECT_EQ(error_of(fmt::format(R"({{"arguments": {{"jvm": ["ok", {}]}}}})", entry)),
              "value matches no alternative of ArgumentValue at arguments.jvm[1]")
        << entry;
  }
}

TEST(VersionJson, RuleActionIsAllowOrDisallow) {
  auto version = parse_version_json(
      R"({"libraries": [{"name": "a:b:1", "rules": [{"action": "disallow"}, {"action": "allow"}]}]})");
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_EQ(version->libraries[0].rules[0].action, RuleAction::Disallow);
  EXPECT_EQ(version->libraries[0].rules[1].action, RuleAction::Allow);
  // Only the exact lower-case words are accepted, and the error repeats the value given, even when
  // it is empty.
  for (const char* action : {"deny", "Allow", ""}) {
    EXPECT_EQ(
        error_of(
            fmt::format(R"({{"libraries": [{{"name": "a:b:1", "rules": [{{"action": "{}"}}]}}]}})", action)),
        fmt::format(R"(invalid value "{}", expected "allow" or "disallow" at libraries[0].rules[0].action)",
                    action));
  }
}

// Sizes are u64 and the other numbers are i32. Negative, fractional and out-of-range values are
// refused, as is exponent notation even when the value is whole. The message quotes the number as
// written, while a string is reported only by its kind and is never converted.
TEST(VersionJson, IntegerLimits) {
  struct Case {
    const char* document;
    const char* error;
  };
  const Case refused[] = {
      {R"({"downloads": {"client": {"sha1": "a", "size": -1, "url": "u"}}})",
       "invalid type: found integer -1, expected u64 at downloads.client.size"},
      {R"({"downloads": {"client": {"sha1": "a", "size": 1.5, "url": "u"}}})",
       "invalid type: found number 1.5, expected u64 at downloads.client.size"},
      {R"({"javaVersion": {"component": "c", "majorVersion": 2147483648}})",
       "invalid type: found integer 2147483648, expected i32 at javaVersion.majorVersion"},
      {R"({"complianceLevel": 1e0})", "invalid type: found number 1e0, expected i32 at complianceLevel"},
      {R"({"minimumLauncherVersion": "21"})",
       "invalid type: found string, expected i32 at minimumLauncherVersion"},
  };
  for (const auto& c : refused) EXPECT_EQ(error_of(c.document), c.error) << c.document;

  // The extremes that are accepted (-1, the i32 minimum -2147483648 and the u64 maximum
  // 18446744073709551615) are each written back digit for digit.
  auto version = parse_version_json(
      R"({"complianceLevel": -1, "minimumLauncherVersion": -2147483648,
          "downloads": {"client": {"sha1": "a", "size": 18446744073709551615, "url": "u"}}})");
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_EQ(version->complianceLevel, -1);
  const std::string text = written(*version);
  EXPECT_TRUE(contains(text, "\"complianceLevel\": -1\n")) << text;
  EXPECT_TRUE(contains(text, "\"minimumLauncherVersion\": -2147483648,")) << text;
  EXPECT_TRUE(contains(text, "\"size\": 18446744073709551615,")) << text;
}

TEST(VersionJson, WrongTypeNamesFoundAndExpected) {
  // A top-level array is read by position, so its first element is checked as id.
  EXPECT_EQ(error_of("[1]"), "invalid type: found integer 1, expected a string at id");
  EXPECT_EQ(error_of(R"({"assetIndex": "1.12"})"),
            "invalid type: found string, expected AssetIndex at assetIndex");
  EXPECT_EQ(error_of(R"({"libraries": {}})"), "invalid type: found object, expected an array at libraries");
  EXPECT_EQ(
      error_of(R"({"libraries": [{"name": "a:b:1", "rules": [{"action": "allow", "features": {"x": 1}}]}]})"),
      "invalid type: found integer 1, expected a boolean at libraries[0].rules[0].features.x");
  // A top-level type error has no " at" suffix, and content after the document is a parse error
  // rather than a type error.
  EXPECT_EQ(error_of(R"("x")"), "invalid type: found string, expected VersionJson");
  EXPECT_TRUE(error_of("{} {}").starts_with("parse error"));
}

// Every kind of value once; maps hold one entry each so that their order is fixed.
constexpr std::string_view small_document = R"({
  "id": "t\u001f/\u00e9",
  "type": "release",
  "javaVersion": {"majorVersion": 17, "component": "java-runtime-gamma"},
  "libraries": [{
    "name": "org.lwjgl:lwjgl:3.3.1",
    "rules": [{"action": "disallow", "os": {"name": "osx", "arch": "x86"}, "features": {"f": false}}],
    "downloads": {"classifiers": {"natives-macos": {"path": "p", "url": "u", "sha1": "s", "size": 3}}},
    "natives": {"osx": "natives-macos"},
    "extract": {"exclude": ["META-INF/"]}
  }],
  "arguments": {"jvm": ["-Xss1M", {"value": "-XstartOnFirstThread"}]},
  "complianceLevel": 1
})";

TEST(VersionJson, PrettyTextByteForByte) {
  auto version = parse_version_json(small_document);
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_EQ(written(*version),
            "{\n"
            "  \"id\": \"t\\u001f/\xC3\xA9\",\n"
            "  \"inheritsFrom\": null,\n"
            "  \"type\": \"release\",\n"
            "  \"mainClass\": null,\n"
            "  \"minimumLauncherVersion\": null,\n"
            "  \"assets\": null,\n"
            "  \"assetIndex\": null,\n"
            "  \"downloads\": {},\n"
            "  \"libraries\": [\n"
            "    {\n"
            "      \"name\": \"org.lwjgl:lwjgl:3.3.1\",\n"
            "      \"url\": null,\n"
            "      \"rules\": [\n"
            "        {\n"
            "          \"action\": \"disallow\",\n"
            "          \"os\": {\n"
            "            \"name\": \"osx\",\n"
            "            \"arch\": \"x86\",\n"
            "            \"version\": null\n"
            "          },\n"
            "          \"features\": {\n"
            "            \"f\": false\n"
            "          }\n"
            "        }\n"
            "      ],\n"
            "      \"downloads\": {\n"
            "        \"artifact\": null,\n"
            "        \"classifiers\": {\n"
            "          \"natives-macos\": {\n"
            "            \"path\": \"p\",\n"
            "            \"url\": \"u\",\n"
            "            \"sha1\": \"s\",\n"
            "            \"size\": 3\n"
            "          }\n"
            "        }\n"
            "      },\n"
            "      \"natives\": {\n"
            "        \"osx\": \"natives-macos\"\n"
            "      },\n"
            "      \"extract\": {\n"
            "        \"exclude\": [\n"
            "          \"META-INF/\"\n"
            "        ]\n"
            "      }\n"
            "    }\n"
            "  ],\n"
            "  \"arguments\": {\n"
            "    \"game\": [],\n"
            "    \"jvm\": [\n"
            "      \"-Xss1M\",\n"
            "      {\n"
            "        \"rules\": [],\n"
            "        \"value\": \"-XstartOnFirstThread\"\n"
            "      }\n"
            "    ]\n"
            "  },\n"
            "  \"minecraftArguments\": null,\n"
            "  \"javaVersion\": {\n"
            "    \"component\": \"java-runtime-gamma\",\n"
            "    \"majorVersion\": 17\n"
            "  },\n"
            "  \"logging\": {},\n"
            "  \"jar\": null,\n"
            "  \"releaseTime\": null,\n"
            "  \"time\": null,\n"
            "  \"complianceLevel\": 1\n"
            "}");
}

// The writer appends after what the buffer already holds and never clears it, so a caller that
// wants the document alone passes an empty string.
TEST(VersionJson, WriteAppendsToTheBuffer) {
  std::string out = "x";
  write_version_json(VersionJson{}, out);
  EXPECT_TRUE(out.starts_with("x{\n  \"id\": null,"));
  EXPECT_TRUE(out.ends_with("\"complianceLevel\": null\n}"));
}

}  // namespace
}  // namespace launch_core
