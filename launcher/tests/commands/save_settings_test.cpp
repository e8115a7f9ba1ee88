/*
 * Tests the save_settings command in two parts. The first reads its settings argument from the
 * page's JSON through a shell invocation: it must parse like the stored file and ignore unknown
 * keys, and any value of the wrong type is a shell argument error. The second saves: it normalises
 * the values for this machine, writes settings.json under the data directory and answers with what
 * it wrote. A settings file that cannot be replaced is a file error.
 */
#include "commands/save_settings.hpp"

#include <gtest/gtest.h>

#include "commands/settings_arg.hpp"
#include "invocation_test_support.hpp"
#include "store/memory_limit.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Builds a save_settings invocation carrying args, reads its settings argument as Settings and
// resolves the invocation before handing back the read value, whether it parsed or not.
std::expected<Settings, std::string> settings_argument(nlohmann::json args) {
  auto answer = std::make_shared<invocation_test::Answer>();
  auto inv = invocation_test::invocation(answer, "save_settings", std::move(args));
  auto settings = inv.arg<Settings>("settings");
  inv.resolve("null");
  return settings;
}

TEST(SaveSettingsArgument, ReadsThePageObjectLikeTheStoredFile) {
  EXPECT_EQ(settings_argument({{"settings", nlohmann::json::object()}}), Settings{});
  // The unknown themeFromANewerPage key is ignored and a null javaPath leaves that field at its
  // default, so the expected value names only the other fields.
  EXPECT_EQ(settings_argument(nlohmann::json::parse(R"({"settings": {
              "maxRamMb": 6144, "extraJvmArgs": "-XX:+UseG1GC", "javaPath": null, "windowWidth": 1280,
              "windowHeight": 720, "fullscreen": true, "keepLauncherOpen": true, "wrapperCommand": "nice",
              "themeFromANewerPage": {"dark": true}}})")),
            (Settings{.maxRamMb = 6144,
                      .extraJvmArgs = "-XX:+UseG1GC",
                      .windowWidth = 1280,
                      .windowHeight = 720,
                      .fullscreen = true,
                      .keepLauncherOpen = true,
                      .wrapperCommand = "nice"}));
  EXPECT_EQ(settings_argument(nlohmann::json::parse(R"({"settings": {"javaPath": "/opt/jdk/bin/java"}})")),
            (Settings{.javaPath = "/opt/jdk/bin/java"}));
}

TEST(SaveSettingsArgument, AValueOfTheWrongTypeIsTheShellArgumentError) {
  EXPECT_EQ(settings_argument(nlohmann::json::object()).error(),
            "command save_settings: missing argument settings");
  EXPECT_EQ(settings_argument({{"settings", "4096"}}).error(),
            "command save_settings: argument settings must be a Settings object (invalid type: found string, "
            "expected Settings)");
  // Each case breaks the Settings shape: null or fractional numbers, 4096.0 although integral, 1e3
  // although it equals 1000, negatives, 4294967296 (one past 4294967295, which the save test sends
  // as a valid maxRamMb), an integer where a boolean goes, an array or null where text goes, and a
  // null object.
  for (const char* settings :
       {R"({"maxRamMb": null})", R"({"maxRamMb": "4096"})", R"({"maxRamMb": 4096.5})",
        R"({"maxRamMb": 4096.0})", R"({"maxRamMb": -1})", R"({"maxRamMb": 4294967296})",
        R"({"maxRamMb": 1e3})", R"({"windowWidth": -640})", R"({"fullscreen": 1})",
        R"({"extraJvmArgs": ["-Xss4m"]})", R"({"wrapperCommand": null})", "null"}) {
    const auto read = settings_argument({{"settings", nlohmann::json::parse(settings)}});
    ASSERT_FALSE(read) << settings;
    EXPECT_TRUE(
        read.error().starts_with("command save_settings: argument settings must be a Settings object ("))
        << read.error();
  }
}

TEST(SaveSettings, NormalisesAgainstThisMachineAndWritesWhatItAnswers) {
  testing::ScratchDir data;
  const auto limit = memory_limit_mb(total_memory_mb());
  // maxRamMb below 1024, 0 included, is raised to 1024 and the largest 32-bit value drops to this
  // machine's limit; a javaPath of only whitespace (space, tab, ideographic space) is cleared, one
  // with text keeps its surrounding spaces, and windowWidth 1 is stored unchanged.
  const std::pair<Settings, Settings> cases[] = {
      {{.maxRamMb = 512}, {.maxRamMb = 1024}},
      {{.maxRamMb = 0}, {.maxRamMb = 1024}},
      {{.maxRamMb = 4294967295}, {.maxRamMb = limit}},
      {{.maxRamMb = 1024, .javaPath = " \t\u3000"}, {.maxRamMb = 1024}},
      {{.maxRamMb = 1024, .javaPath = " /opt/java ", .windowWidth = 1},
       {.maxRamMb = 1024, .javaPath = " /opt/java ", .windowWidth = 1}},
  };
  // The answer and what load_settings reads back must both equal the normalised value.
  for (const auto& [sent, saved] : cases) {
    auto result = save_settings(data.path(), sent);
    ASSERT_TRUE(result) << result.error().diagnostic();
    EXPECT_EQ(*result, saved);
    EXPECT_EQ(load_settings(data.path()), saved);
  }
}

TEST(SaveSettings, AFileThatCannotBeReplacedIsAFileError) {
  testing::ScratchDir data;
  // A non-empty directory named settings.json stands where the file goes, so the write cannot
  // replace it.
  fs::create_directories(data / "settings.json" / "inside");
  auto result = save_settings(data.path(), {});
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().display().starts_with("Erreur de fichier : ")) << result.error().diagnostic();
}

}  // namespace
}  // namespace launcher
