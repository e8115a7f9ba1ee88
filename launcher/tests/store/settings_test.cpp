/*
 * Exercises the settings.json round trip in a fresh scratch directory per case. load_settings
 * falls back to the defaults when the file is missing. It also returns Settings{} whole when any
 * value, key or byte is wrong. write_settings writes every key in a fixed order as indented JSON,
 * and write_compact gives the same keys without spacing. normalize_settings only bounds maxRamMb
 * and clears a blank javaPath.
 */
#include "store/settings.hpp"

#include <gtest/gtest.h>

#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using store_test::write_file;

// Every field differs from its default. extraJvmArgs holds quotes and a non-ASCII letter, so
// escaping is checked both on writing and on reading back.
Settings chosen_settings() {
  return {.maxRamMb = 6144,
          .extraJvmArgs = "-XX:+UseG1GC -Dé=\"x\"",
          .javaPath = "/opt/java/bin/java",
          .windowWidth = 1280,
          .windowHeight = 720,
          .fullscreen = true,
          .keepLauncherOpen = true,
          .wrapperCommand = "gamemoderun"};
}

TEST(SettingsTest, MissingFileGivesTheDefaults) {
  testing::ScratchDir data;
  const Settings settings = load_settings(data.path());
  EXPECT_EQ(settings.maxRamMb, 4096u);
  EXPECT_EQ(settings.extraJvmArgs, "");
  EXPECT_EQ(settings.javaPath, std::nullopt);
  EXPECT_EQ(settings.windowWidth, std::nullopt);
  EXPECT_EQ(settings.windowHeight, std::nullopt);
  EXPECT_FALSE(settings.fullscreen);
  EXPECT_FALSE(settings.keepLauncherOpen);
  EXPECT_EQ(settings.wrapperCommand, "");
}

TEST(SettingsTest, WrittenFileIsThePrettyFormAndReadsBack) {
  testing::ScratchDir data;
  ASSERT_TRUE(write_settings(data.path(), Settings{}));
  // Keys with no value are still written, as null. The text ends at the closing brace, with no
  // trailing newline.
  EXPECT_EQ(testing::read_file(data / "settings.json"),
            "{\n"
            "  \"maxRamMb\": 4096,\n"
            "  \"extraJvmArgs\": \"\",\n"
            "  \"javaPath\": null,\n"
            "  \"windowWidth\": null,\n"
            "  \"windowHeight\": null,\n"
            "  \"fullscreen\": false,\n"
            "  \"keepLauncherOpen\": false,\n"
            "  \"wrapperCommand\": \"\"\n"
            "}");

  // Overwriting an existing file must yield exactly the new text, with nothing of the previous
  // content kept.
  ASSERT_TRUE(write_settings(data.path(), chosen_settings()));
  EXPECT_EQ(testing::read_file(data / "settings.json"),
            "{\n"
            "  \"maxRamMb\": 6144,\n"
            "  \"extraJvmArgs\": \"-XX:+UseG1GC -Dé=\\\"x\\\"\",\n"
            "  \"javaPath\": \"/opt/java/bin/java\",\n"
            "  \"windowWidth\": 1280,\n"
            "  \"windowHeight\": 720,\n"
            "  \"fullscreen\": true,\n"
            "  \"keepLauncherOpen\": true,\n"
            "  \"wrapperCommand\": \"gamemoderun\"\n"
            "}");
  EXPECT_EQ(load_settings(data.path()), chosen_settings());
}

TEST(SettingsTest, CompactFormForThePage) {
  std::string text;
  // write_compact appends to `text`; starting from an empty string leaves exactly the document.
  launch_core::json::write_compact(text, Settings{});
  EXPECT_EQ(text, R"({"maxRamMb":4096,"extraJvmArgs":"","javaPath":null,"windowWidth":null,)"
                  R"("windowHeight":null,"fullscreen":false,"keepLauncherOpen":false,"wrapperCommand":""})");
}

TEST(SettingsTest, ValidFilesKeepWhatTheyGiveAndDefaultTheRest) {
  struct Case {
    std::string_view bytes;
    Settings expected;
  };
  // White space around the document is accepted, including \r and \t. maxRamMb takes the full
  // 32-bit range, and a width of 0 is kept. Keys are case-sensitive, so "MaxRamMb" is ignored like
  // the nested unknown "newer". An array fills fields by position in declaration order, and
  // missing trailing positions keep their defaults.
  const Case cases[] = {
      {R"({"maxRamMb": 512})", {.maxRamMb = 512}},
      {" \t\r\n{\"fullscreen\": true} \n", {.fullscreen = true}},
      {R"({"maxRamMb": 4294967295, "windowWidth": 0})", {.maxRamMb = 4294967295u, .windowWidth = 0u}},
      {R"({"javaPath": null, "windowWidth": null, "windowHeight": null})", {}},
      {R"({"MaxRamMb": 1, "newer": {"any": [1, 2.5, null]}, "wrapperCommand": "w"})",
       {.wrapperCommand = "w"}},
      {R"([2048, "-Xss1M"])", {.maxRamMb = 2048, .extraJvmArgs = "-Xss1M"}},
      {R"([])", {}},
  };
  for (const auto& c : cases) {
    testing::ScratchDir data;
    write_file(data / "settings.json", c.bytes);
    EXPECT_EQ(load_settings(data.path()), c.expected) << c.bytes;
  }
}

TEST(SettingsTest, OneBadValueDiscardsTheWholeFile) {
  // Every case also sets fullscreen, yet the result must still be all defaults. Integers must be
  // plain non-negative literals within 32 bits, so 4096.0, 4e3, -1 and 4294967296 all fail. A
  // repeated key fails even when it is unknown. A nine-element array has one more entry than the
  // eight fields. A byte-order mark, trailing content or a truncated document also fail.
  const std::string_view cases[] = {
      R"({"maxRamMb": null, "fullscreen": true})",
      R"({"maxRamMb": "4096", "fullscreen": true})",
      R"({"maxRamMb": 4096.5, "fullscreen": true})",
      R"({"maxRamMb": 4096.0, "fullscreen": true})",
      R"({"maxRamMb": 4e3, "fullscreen": true})",
      R"({"maxRamMb": -1, "fullscreen": true})",
      R"({"maxRamMb": 4294967296, "fullscreen": true})",
      R"({"extraJvmArgs": null, "fullscreen": true})",
      R"({"javaPath": 5, "fullscreen": true})",
      R"({"windowWidth": "800", "fullscreen": true})",
      R"({"fullscreen": "true"})",
      R"({"fullscreen": 1})",
      R"({"fullscreen": true, "fullscreen": true})",
      R"({"fullscreen": true, "newer": 1, "newer": 2})",
      R"([1024, "", null, null, null, true, false, "", "one too many"])",
      R"("settings")",
      "\xEF\xBB\xBF{\"fullscreen\": true}",
      R"({"fullscreen": true} {})",
      R"({"fullscreen": true} x)",
      R"({"fullscreen": true)",
      "",
      // A NUL ends nothing: what stands before it is not the whole file.
      std::string_view("{\"maxRamMb\": 6000, \"extraJvmArgs\": \"-Dmine=1\"}\0garbage", 54),
      std::string_view("{\"fullscreen\": true}\0\0\0\0", 24),
  };
  for (const auto bytes : cases) {
    testing::ScratchDir data;
    write_file(data / "settings.json", bytes);
    EXPECT_EQ(load_settings(data.path()), Settings{}) << bytes;
  }
}

TEST(SettingsTest, UnknownKeyIsDroppedByTheNextWrite) {
  testing::ScratchDir data;
  write_file(data / "settings.json", R"({"theme": "dark", "maxRamMb": 2048})");

  // Loading keeps only known fields, so rewriting what was loaded removes "theme" from disk.
  ASSERT_TRUE(write_settings(data.path(), load_settings(data.path())));

  const std::string text = testing::read_file(data / "settings.json");
  EXPECT_EQ(text.find("theme"), std::string::npos);
  EXPECT_NE(text.find("\"maxRamMb\": 2048,"), std::string::npos);
}

TEST(SettingsTest, NormalisationBoundsTheHeapAndClearsABlankJavaPath) {
  struct Case {
    std::uint32_t max_ram_mb;
    std::uint32_t limit_mb;
    std::uint32_t expected;
  };
  // The heap is clamped into [1024, limit]. For example, 12000 with limit 6144 gives 6144, and 800
  // with limit 1024 gives 1024.
  const Case heaps[] = {
      {512, 14336, 1024},          {0, 14336, 1024},    {1023, 6144, 1024},
      {1024, 6144, 1024},          {12000, 6144, 6144}, {6144, 6144, 6144},
      {4096, 6144, 4096},          {4096, 1024, 1024},  {800, 1024, 1024},
      {4294967295u, 14336, 14336},
  };
  for (const auto& c : heaps) {
    EXPECT_EQ(normalize_settings({.maxRamMb = c.max_ram_mb}, c.limit_mb).maxRamMb, c.expected)
        << c.max_ram_mb << " with limit " << c.limit_mb;
  }

  struct PathCase {
    std::optional<std::string> java_path;
    std::optional<std::string> expected;
  };
  // Blank means only white space, including the no-break and ideographic spaces. A non-blank path
  // is kept verbatim, surrounding spaces included, so nothing is trimmed.
  const PathCase paths[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\t\n\u00A0\u3000", std::nullopt},
      {" /opt/java/bin/java ", " /opt/java/bin/java "},
      {"java", "java"},
  };
  for (const auto& c : paths) {
    EXPECT_EQ(normalize_settings({.javaPath = c.java_path}, 6144).javaPath, c.expected)
        << c.java_path.value_or("<none>");
  }
}

// The odd values would look clearable: blank JVM args, a lone quote, a zero width. Yet only the
// heap changes, from 6144 down to the 4096 limit.
TEST(SettingsTest, NormalisationLeavesEveryOtherKey) {
  Settings odd = chosen_settings();
  odd.extraJvmArgs = "  ";
  odd.wrapperCommand = "\"";
  odd.windowWidth = 0;
  Settings expected = odd;
  expected.maxRamMb = 4096;

  EXPECT_EQ(normalize_settings(odd, 4096), expected);
}

}  // namespace
}  // namespace launcher
