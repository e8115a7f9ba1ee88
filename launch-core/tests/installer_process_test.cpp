/*
 * Tests run_loader_installer, which starts the given Java command as "-jar <installer>
 * --installClient <game dir>" and maps how the process ends onto a CoreResult. jar_with writes an
 * installer jar built by fake_installer from a Behaviour, always at the same path under
 * versions/.installers in a fresh scratch root. The jar records its arguments in
 * installer-runs.txt and can write a version JSON or end with a chosen status or a signal. The
 * tests check that argument order, that a nonzero status or a signal becomes InstallerFailed with
 * the loader and status, and that a Java that cannot start is an Io error.
 */
#include "loaders/installer_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core_result_text.hpp"
#include "fake_installer.hpp"
#include "testing/scratch_dir.hpp"

namespace launch_core {
namespace {

namespace fs = std::filesystem;
using test_text::error_of;

class RunLoaderInstaller : public ::testing::Test {
 protected:
  // Every call overwrites the same path, so a loop can build a new jar per case.
  fs::path jar_with(const fake_installer::Behaviour& behaviour) {
    const auto path = root / "versions/.installers/forge-1.20.1-47.3.0-installer.jar";
    fs::create_directories(path.parent_path());
    fake_installer::installer_jar(behaviour).write(path);
    return path;
  }

  testing::ScratchDir root;
};

TEST_F(RunLoaderInstaller, ClientInstallIntoTheGameDirectory) {
  const auto jar = jar_with({.version_id = "1.20.1-forge-47.3.0", .version_json = R"({"id":"x"})"});
  // Fields in order: Java command, installer jar, game directory, loader.
  auto run = run_loader_installer({"java", jar, root.path(), ModLoader::Forge});
  ASSERT_TRUE(run) << run.error().diagnostic();
  // The installer writes its arguments separated by '|', the jar path first; the version JSON it
  // writes must land under versions/<id>/.
  EXPECT_EQ(testing::read_file(root / "installer-runs.txt"),
            jar.string() + "|--installClient|" + root.path().string() + "\n");
  EXPECT_EQ(testing::read_file(root / "versions/1.20.1-forge-47.3.0/1.20.1-forge-47.3.0.json"),
            R"({"id":"x"})");
}

TEST_F(RunLoaderInstaller, AnyOtherEndIsInstallerFailed) {
  struct Case {
    std::string end;
    ModLoader loader;
    std::optional<std::int32_t> status;
  };
  // Exit statuses 1 and 42 are carried as is; a process ended by a signal has no exit status, so
  // status is nullopt.
  const Case cases[] = {
      {"1", ModLoader::Forge, 1},
      {"42", ModLoader::NeoForge, 42},
      {"signal", ModLoader::Forge, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto jar = jar_with({.end = c.end});
    EXPECT_EQ(error_of(run_loader_installer({"java", jar, root.path(), c.loader})),
              CoreError(core_error::InstallerFailed{c.loader, c.status}).diagnostic())
        << c.end;
  }
}

TEST_F(RunLoaderInstaller, JavaThatCannotStartIsIo) {
  const auto jar = jar_with({});
  // A program name that cannot be found surfaces as Io with no_such_file_or_directory, not as
  // InstallerFailed.
  auto run = run_loader_installer({"thornvale-no-such-java", jar, root.path(), ModLoader::Forge});
  ASSERT_FALSE(run);
  const auto* io = std::get_if<core_error::Io>(&run.error());
  ASSERT_NE(io, nullptr) << run.error().diagnostic();
  EXPECT_EQ(io->source, std::errc::no_such_file_or_directory);
}

// The caller puts a Java runtime in front of PATH just before installing; that PATH is the one used.
TEST_F(RunLoaderInstaller, JavaIsLookedUpOnThePathTheProcessHasNow) {
  const auto bin = root / "runtime/bin";
  fs::create_directories(bin);
  // This script, named java, writes each argument on its own line into $4, which is the game
  // directory after -jar, the jar and --installClient, then exits 7.
  std::ofstream(bin / "java") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$4/java-args.txt\"\nexit 7\n";
  // owner_all includes execute permission; without it the lookup would find a file that cannot
  // run.
  fs::permissions(bin / "java", fs::perms::owner_all);
  const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  // bin goes first so its java wins; PATH is restored right after the call, before any assertion
  // can return early and leave it changed.
  setenv("PATH", (bin.string() + ":" + saved).c_str(), 1);
  // root/installer.jar need not exist, since the script never reads it.
  auto run = run_loader_installer({"java", root / "installer.jar", root.path(), ModLoader::NeoForge});
  setenv("PATH", saved.c_str(), 1);

  EXPECT_EQ(error_of(run), CoreError(core_error::InstallerFailed{ModLoader::NeoForge, 7}).diagnostic());
  EXPECT_EQ(
      testing::read_file(root / "java-args.txt"),
      "-jar\n" + (root / "installer.jar").string() + "\n--installClient\n" + root.path().string() + "\n");
}

}  // namespace
}  // namespace launch_core
