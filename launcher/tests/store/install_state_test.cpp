/*
 * Checks state.json under a data directory: a missing or damaged file loads as the empty
 * InstallState, a partial file fills only what it names, and saving writes every key, null for
 * absent values, with managedFiles sorted by bytes.
 */
#include "store/install_state.hpp"

#include <gtest/gtest.h>

#include "store_test_support.hpp"
#include "testing/fixtures.hpp"
#include "testing/scratch_dir.hpp"

namespace launcher {
namespace {

using store_test::write_file;

TEST(InstallStateTest, MissingOrDamagedFileMeansNothingInstalled) {
  // A repeated top-level key refuses the whole file, unlike a repeated path inside managedFiles,
  // which the next test accepts; managedFiles must be an object whose values are strings.
  const std::string_view damaged[] = {
      "not json",
      R"({"versionId": "1.20.1", "managedFiles": null})",
      R"({"versionId": "1.20.1", "managedFiles": {"mods/a.jar": 1}})",
      R"({"versionId": "1.20.1", "managedFiles": ["mods/a.jar"]})",
      R"({"versionId": 1})",
      R"({"versionId": "1.20.1", "versionId": "1.20.1"})",
  };
  testing::ScratchDir missing;
  EXPECT_EQ(load_install_state(missing.path()), InstallState{});
  for (const auto bytes : damaged) {
    testing::ScratchDir data;
    write_file(data / "state.json", bytes);
    EXPECT_EQ(load_install_state(data.path()), InstallState{}) << bytes;
  }
}

TEST(InstallStateTest, ReadsPartialFilesAndRepeatedManagedPaths) {
  testing::ScratchDir data;
  write_file(data / "state.json",
             R"({"minecraftVersion": "1.20.1", "javaExecutable": null,)"
             R"( "managedFiles": {"mods/a.jar": "old", "mods/b.jar": "b", "mods/a.jar": "new"}})");

  // Keys absent or null stay empty, and of the two "mods/a.jar" entries the later one wins.
  EXPECT_EQ(load_install_state(data.path()),
            (InstallState{.minecraftVersion = "1.20.1",
                          .managedFiles = {{"mods/a.jar", "new"}, {"mods/b.jar", "b"}}}));
}

TEST(InstallStateTest, WrittenFileListsManagedFilesInByteOrder) {
  testing::ScratchDir data;
  InstallState state{.versionId = "fabric-loader-0.15.11-1.20.1",
                     .minecraftVersion = "1.20.1",
                     .loaderSignature = "fabric:0.15.11"};
  // Inserted out of order: the file sorts by bytes, so "config" comes before "mods", "B" (0x42)
  // before "b" (0x62), and "é", whose UTF-8 encoding starts above 0x7A, after "z".
  for (const auto* path : {"mods/é.jar", "mods/z.jar", "mods/b.jar", "mods/B.jar", "config/a.toml"}) {
    state.managedFiles.insert_or_assign(path, std::string("sha1 of ") + path);
  }

  ASSERT_TRUE(save_install_state(data.path(), state));

  EXPECT_EQ(testing::read_file(data / "state.json"),
            "{\n"
            "  \"versionId\": \"fabric-loader-0.15.11-1.20.1\",\n"
            "  \"minecraftVersion\": \"1.20.1\",\n"
            "  \"loaderSignature\": \"fabric:0.15.11\",\n"
            "  \"javaExecutable\": null,\n"
            "  \"managedFiles\": {\n"
            "    \"config/a.toml\": \"sha1 of config/a.toml\",\n"
            "    \"mods/B.jar\": \"sha1 of mods/B.jar\",\n"
            "    \"mods/b.jar\": \"sha1 of mods/b.jar\",\n"
            "    \"mods/z.jar\": \"sha1 of mods/z.jar\",\n"
            "    \"mods/é.jar\": \"sha1 of mods/é.jar\"\n"
            "  }\n"
            "}");
  // Reading the sorted file back gives a state equal to the one saved.
  EXPECT_EQ(load_install_state(data.path()), state);
}

TEST(InstallStateTest, EmptyStateIsWrittenWithEveryKey) {
  testing::ScratchDir data;
  // Even an empty state writes all five keys, four as null and managedFiles as an empty object.
  ASSERT_TRUE(save_install_state(data.path(), InstallState{}));
  EXPECT_EQ(testing::read_file(data / "state.json"),
            "{\n"
            "  \"versionId\": null,\n"
            "  \"minecraftVersion\": null,\n"
            "  \"loaderSignature\": null,\n"
            "  \"javaExecutable\": null,\n"
            "  \"managedFiles\": {}\n"
            "}");
  EXPECT_EQ(load_install_state(data.path()), InstallState{});
}

}  // namespace
}  // namespace launcher
