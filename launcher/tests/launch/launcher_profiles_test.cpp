#include "launch/launcher_profiles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/fixtures.hpp"
#include "testing/peak_memory.hpp"
#include "testing/scratch_dir.hpp"
#include "testing/sparse_file.hpp"

namespace launcher {
namespace {

namespace fs = std::filesystem;

TEST(EnsureLauncherProfiles, WritesTheFixedBodyWithTheRootsMissingParents) {
  testing::ScratchDir data;
  const fs::path root = data / "minecraft/nested";
  ASSERT_TRUE(ensure_launcher_profiles(root));
  const std::string body = testing::read_file(root / "launcher_profiles.json");
  EXPECT_EQ(body,
            R"({"profiles":{},"settings":{"enableAdvanced":false,"keepLauncherOpen":false},"version":3})");
  EXPECT_EQ(body.size(), 88u);
}

TEST(EnsureLauncherProfiles, NeverRewritesAnExistingFile) {
  testing::ScratchDir root;
  std::ofstream(root / "launcher_profiles.json") << R"({"profiles":{"forge":{}}})";
  ASSERT_TRUE(ensure_launcher_profiles(root.path()));
  EXPECT_EQ(testing::read_file(root / "launcher_profiles.json"), R"({"profiles":{"forge":{}}})");
}

// What an installer could not read is no profile worth keeping: a write cut short, a crash's NULs
// after what was written, or a file that is not text at all.
TEST(EnsureLauncherProfiles, AnEmptyOrUnreadableFileIsWrittenAnew) {
  const std::string cases[] = {
      "",
      " \n",
      R"({"profiles":{"forge":)",
      "\xff\xfe{}",
      "{}" + std::string(64, '\0'),
      std::string(R"({"profiles":{}})") + '\0' + "garbage",
  };
  for (const auto& body : cases) {
    SCOPED_TRACE(body);
    testing::ScratchDir root;
    std::ofstream(root / "launcher_profiles.json", std::ios::binary) << body;
    ASSERT_TRUE(ensure_launcher_profiles(root.path()));
    EXPECT_EQ(testing::read_file(root / "launcher_profiles.json"), launcher_profiles_body);
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator{}), 1)
        << "no temporary file left";
  }
}

// Gigabytes of NULs after a document: the installer would read them all, at every later install.
// The file is judged by its size and written anew, without being read into memory.
TEST(EnsureLauncherProfiles, AFileLargerThanADocumentIsWrittenAnewWithoutBeingRead) {
  testing::ScratchDir root;
  testing::write_sparse_file(root / "launcher_profiles.json", R"({"profiles":{"forge":{}}})",
                             std::uint64_t{6} << 30);

  const testing::PeakMemoryGrowth memory;
  ASSERT_TRUE(ensure_launcher_profiles(root.path()));
  EXPECT_LT(memory.bytes(), std::uint64_t{8} << 20);
  EXPECT_EQ(testing::read_file(root / "launcher_profiles.json"), launcher_profiles_body);
}

TEST(EnsureLauncherProfiles, ADirectoryInItsPlaceIsAnIoError) {
  testing::ScratchDir root;
  fs::create_directory(root / "launcher_profiles.json");
  const auto written = ensure_launcher_profiles(root.path());
  ASSERT_FALSE(written);
  EXPECT_TRUE(std::holds_alternative<app_error::Io>(written.error())) << written.error().diagnostic();
  EXPECT_EQ(written.error().display(), "Erreur de fichier : launcher_profiles.json : Is a directory");
}

}  // namespace
}  // namespace launcher
