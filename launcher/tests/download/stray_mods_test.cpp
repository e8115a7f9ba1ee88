/*
 * Tests the helpers behind stray-mod removal: file names from manifest paths, the lower-case set
 * of mod names, trimming of disabled marks and the mods directory below the instance.
 */
#include "download/stray_mods.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace launcher {
namespace {

TEST(FileNameText, TheLastComponentOrTheWholeText) {
  // Trailing and repeated slashes are skipped, "." is its own name, and a byte that is not valid
  // UTF-8 becomes U+FFFD.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mods/a.jar", "a.jar"},         {"a.jar", "a.jar"}, {"./config//x/", "x"}, {".", "."},
      {"mods/\xff.jar", "\uFFFD.jar"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(file_name_text(path), name) << path;
}

TEST(CollectModNames, NamesInLowerCaseWhateverTheirDirectory) {
  const std::vector<RemoteFile> mods = {{.path = "mods/Sodium.JAR"}, {.path = "extras/Éclairage.jar"}};
  // The directory is dropped and the name lower-cased, non-ASCII letters such as É included.
  EXPECT_EQ(collect_mod_names(mods), (std::set<std::string>{"sodium.jar", "éclairage.jar"}));
}

TEST(TrimDisabledSuffix, EveryTrailingMark) {
  // Every trailing .disabled is removed, one in the middle stays, and the mark alone leaves
  // nothing.
  EXPECT_EQ(trim_disabled_suffix("a.jar.disabled"), "a.jar");
  EXPECT_EQ(trim_disabled_suffix("a.jar.disabled.disabled"), "a.jar");
  EXPECT_EQ(trim_disabled_suffix("a.disabled.jar"), "a.disabled.jar");
  EXPECT_EQ(trim_disabled_suffix(".disabled"), "");
}

TEST(ModsDir, BelowTheInstance) {
  EXPECT_EQ(mods_dir("/data"), std::filesystem::path("/data/instance/mods"));
}

}  // namespace
}  // namespace launcher
