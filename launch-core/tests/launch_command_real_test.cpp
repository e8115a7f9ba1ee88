/*
 * Builds launch commands from real version documents read from fixtures and checks the full
 * argument lists. read_version parses a fixture, and launcher_options supplies a fixed account,
 * java path and game directory. split_class_path, under, join and any_contains turn class path
 * text into lists and back, or search those lists. The tests cover an old version with and without
 * the library rewrite and a current version with a resolution. They also cover two loader
 * profiles, each merged over its parent version with merge_inherited_version before the command is
 * built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "launch_command.hpp"
#include "merge_inherited_version.hpp"
#include "testing/fixtures.hpp"

namespace launch_core {
namespace {

using Strings = std::vector<std::string>;

VersionJson read_version(const std::filesystem::path& path) {
  auto version = parse_version_json(::testing::read_file(path));
  // A parse failure is recorded, but the test goes on with an empty version, so the later build or
  // comparison fails with its own message as well.
  if (!version) ADD_FAILURE() << path << ": " << version.error().message;
  return version.value_or(VersionJson{});
}

// java_path is set, so every expected program below is this path rather than plain java.
LaunchOptions launcher_options() {
  return LaunchOptions{
      .launcher_name = "Thornvale",
      .launcher_version = "1.1.0",
      .account = LaunchAccount::Microsoft{"Steve", "8667ba71b85a4004af54457a9734eed7", "eyJ.token"},
      .java_path = "/data/minecraft/runtime/java-runtime-gamma/bin/java",
      .game_directory = "/data/instance",
  };
}

Strings split_class_path(const std::string& text) {
  Strings entries;
  std::size_t from = 0;
  // Splits on every ':' and keeps empty pieces, so "a::b" gives three entries. Text without a
  // colon gives one entry, and empty text gives one empty entry.
  for (std::size_t colon; (colon = text.find(':', from)) != std::string::npos; from = colon + 1) {
    entries.push_back(text.substr(from, colon - from));
  }
  entries.push_back(text.substr(from));
  return entries;
}

Strings under(const std::string& directory, const Strings& relative) {
  Strings paths;
  // Joins by plain concatenation, so directory must end in '/', as every call here does.
  for (const auto& path : relative) paths.push_back(directory + path);
  return paths;
}

std::string join(const Strings& entries) {
  std::string text;
  // Puts ':' between entries, the same separator split_class_path cuts on, to build an expected
  // class path text.
  for (const auto& entry : entries) text += (text.empty() ? "" : ":") + entry;
  return text;
}

// Matches any substring of any entry, so one pattern can stand for a version number or a platform
// suffix.
bool any_contains(const Strings& entries, std::string_view part) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return entry.find(part) != std::string::npos; });
}

// The jars 1.8.9 keeps after its LWJGL 2, jinput, jutils and objc-bridge entries make way.
const Strings libraries_1_8_9_kept = {
    "com/mojang/netty/1.8.8/netty-1.8.8.jar",
    "oshi-project/oshi-core/1.1/oshi-core-1.1.jar",
    "net/java/dev/jna/jna/3.4.0/jna-3.4.0.jar",
    "net/java/dev/jna/platform/3.4.0/platform-3.4.0.jar",
    "com/ibm/icu/icu4j-core-mojang/51.2/icu4j-core-mojang-51.2.jar",
    "net/sf/jopt-simple/jopt-simple/4.6/jopt-simple-4.6.jar",
    "com/paulscode/codecjorbis/20101023/codecjorbis-20101023.jar",
    "com/paulscode/codecwav/20101023/codecwav-20101023.jar",
    "com/paulscode/libraryjavasound/20101123/libraryjavasound-20101123.jar",
    "com/paulscode/librarylwjglopenal/20100824/librarylwjglopenal-20100824.jar",
    "com/paulscode/soundsystem/20120107/soundsystem-20120107.jar",
    "io/netty/netty-all/4.0.23.Final/netty-all-4.0.23.Final.jar",
    "com/google/guava/guava/17.0/guava-17.0.jar",
    "org/apache/commons/commons-lang3/3.3.2/commons-lang3-3.3.2.jar",
    "commons-io/commons-io/2.4/commons-io-2.4.jar",
    "commons-codec/commons-codec/1.9/commons-codec-1.9.jar",
    "com/google/code/gson/gson/2.2.4/gson-2.2.4.jar",
    "com/mojang/authlib/1.5.21/authlib-1.5.21.jar",
    "com/mojang/realms/1.7.59/realms-1.7.59.jar",
    "org/apache/commons/commons-compress/1.8.1/commons-compress-1.8.1.jar",
    "org/apache/httpcomponents/httpclient/4.3.3/httpclient-4.3.3.jar",
    "commons-logging/commons-logging/1.1.3/commons-logging-1.1.3.jar",
    "org/apache/httpcomponents/httpcore/4.3.2/httpcore-4.3.2.jar",
    "org/apache/logging/log4j/log4j-api/2.0-beta9/log4j-api-2.0-beta9.jar",
    "org/apache/logging/log4j/log4j-core/2.0-beta9/log4j-core-2.0-beta9.jar",
    "tv/twitch/twitch/6.5/twitch-6.5.jar",
};

TEST(RealLaunchCommand, LegacyVersionWithThePinnedArm64Libraries) {
  REQUIRE_REAL_FIXTURE(path, "mojang-version-1.8.9.json");
  auto command = build_launch_command("/mc", read_version(path), launcher_options());
  ASSERT_TRUE(command) << command.error().message();

  // By default the old version goes through the library rewrite. The jars kept from its own list
  // come first, then the pinned replacements in the order listed, then the client jar.
  Strings class_path = under("/mc/libraries/", libraries_1_8_9_kept);
  for (const auto& pinned :
       under("/mc/libraries/",
             {
                 "com/mojang/text2speech/1.11.3/text2speech-1.11.3.jar",
                 "ca/weblite/java-objc-bridge/1.1.0-mmachina.1/java-objc-bridge-1.1.0-mmachina.1.jar",
                 "net/java/jinput/jinput/2.0.5/jinput-2.0.5.jar",
                 "net/java/jutils/jutils/1.0.0/jutils-1.0.0.jar",
                 "org/lwjgl/lwjgl/lwjgl-platform/2.9.4-nightly-20150209/"
                 "lwjgl-platform-2.9.4-nightly-20150209.jar",
                 "org/lwjgl/lwjgl/lwjgl/2.9.4-nightly-20150209/lwjgl-2.9.4-nightly-20150209.jar",
                 "org/lwjgl/lwjgl/lwjgl_util/2.9.4-nightly-20150209/"
                 "lwjgl_util-2.9.4-nightly-20150209.jar",
             })) {
    class_path.push_back(pinned);
  }
  class_path.push_back("/mc/versions/1.8.9/1.8.9.jar");

  // Only the old format's arguments appear: no launcher brand properties, no --clientId and no
  // --xuid, but --userProperties {}. The asset index 1.8 is not an option here, so it comes from
  // the version. With no resolution option there is no --width, and the working directory is the
  // game directory.
  EXPECT_EQ(*command, (LaunchCommand{
                          .program = "/data/minecraft/runtime/java-runtime-gamma/bin/java",
                          .args = {"-XstartOnFirstThread",
                                   "-Djava.library.path=/mc/versions/1.8.9/natives",
                                   "-cp",
                                   join(class_path),
                                   "net.minecraft.client.main.Main",
                                   "--username",
                                   "Steve",
                                   "--version",
                                   "1.8.9",
                                   "--gameDir",
                                   "/data/instance",
                                   "--assetsDir",
                                   "/mc/assets",
                                   "--assetIndex",
                                   "1.8",
                                   "--uuid",
                                   "8667ba71b85a4004af54457a9734eed7",
                                   "--accessToken",
                                   "eyJ.token",
                                   "--userProperties",
                                   "{}",
                                   "--userType",
                                   "msa"},
                          .working_directory = "/data/instance",
                          .env = {},
                      }));
}

TEST(RealLaunchCommand, LegacyVersionKeepsItsOwnLibrariesWhenTheRewriteIsSkipped) {
  REQUIRE_REAL_FIXTURE(path, "mojang-version-1.8.9.json");
  LaunchOptions options = launcher_options();
  // skip_compatibility leaves the document's own library list in place.
  options.skip_compatibility = true;
  auto command = build_launch_command("/mc", read_version(path), std::move(options));
  ASSERT_TRUE(command) << command.error().message();

  // The libraries that only "osx" allows take the place of those it disallows; natives-only ones
  // (lwjgl-platform, jinput-platform, twitch-platform) add nothing.
  Strings expected = under("/mc/libraries/", libraries_1_8_9_kept);
  // Index 16 of the kept list is the gson jar, so jinput goes right before it. After that insert,
  // index 17 puts jutils right after jinput.
  expected.insert(expected.begin() + 16, "/mc/libraries/net/java/jinput/jinput/2.0.5/jinput-2.0.5.jar");
  expected.insert(expected.begin() + 17, "/mc/libraries/net/java/jutils/jutils/1.0.0/jutils-1.0.0.jar");
  // end() - 1 is the last kept jar, so the two older lwjgl jars go just before it. The client jar
  // then closes the list.
  expected.insert(
      expected.end() - 1,
      {"/mc/libraries/org/lwjgl/lwjgl/lwjgl/2.9.2-nightly-20140822/lwjgl-2.9.2-nightly-20140822.jar",
       "/mc/libraries/org/lwjgl/lwjgl/lwjgl_util/2.9.2-nightly-20140822/"
       "lwjgl_util-2.9.2-nightly-20140822.jar"});
  expected.push_back("/mc/versions/1.8.9/1.8.9.jar");
  ASSERT_GE(command->args.size(), 4u);
  // The first three arguments are the first-thread flag, the library path and -cp, as in the test
  // above, so index 3 holds the class path.
  EXPECT_EQ(split_class_path(command->args[3]), expected);
}

// 1.20.1 lists arm64 natives of its own, so the rewrite leaves it as it is.
TEST(RealLaunchCommand, ModernVersionWithResolutionAndItsOwnArgumentLists) {
  REQUIRE_REAL_FIXTURE(path, "mojang-version-1.20.1.json");
  LaunchOptions options = launcher_options();
  // A resolution adds --width and --height after the version's own game arguments.
  options.resolution = Resolution{1920, 1080};
  auto command = build_launch_command("/mc", read_version(path), std::move(options));
  ASSERT_TRUE(command) << command.error().message();

  const std::string natives = "/mc/versions/1.20.1/natives";
  ASSERT_GE(command->args.size(), 9u);
  // Index 8 is the class path, after seven JVM arguments and -cp. It is taken from the command
  // itself, so the whole list can be compared while its entries are checked separately below.
  const std::string class_path = command->args[8];
  EXPECT_EQ(command->args, (Strings{"-XstartOnFirstThread",
                                    "-Djava.library.path=" + natives,
                                    "-Djna.tmpdir=" + natives,
                                    "-Dorg.lwjgl.system.SharedLibraryExtractPath=" + natives,
                                    "-Dio.netty.native.workdir=" + natives,
                                    "-Dminecraft.launcher.brand=Thornvale",
                                    "-Dminecraft.launcher.version=1.1.0",
                                    "-cp",
                                    class_path,
                                    "net.minecraft.client.main.Main",
                                    "--username",
                                    "Steve",
                                    "--version",
                                    "1.20.1",
                                    "--gameDir",
                                    "/data/instance",
                                    "--assetsDir",
                                    "/mc/assets",
                                    "--assetIndex",
                                    "5",
                                    "--uuid",
                                    "8667ba71b85a4004af54457a9734eed7",
                                    "--accessToken",
                                    "eyJ.token",
                                    "--clientId",
                                    "",
                                    "--xuid",
                                    "",
                                    "--userType",
                                    "msa",
                                    "--versionType",
                                    "release",
                                    "--width",
                                    "1920",
                                    "--height",
                                    "1080"}));

  // 88 libraries, less 9 for Linux and 21 for Windows, then the client jar.
  const Strings entries = split_class_path(class_path);
  EXPECT_EQ(entries.size(), 59u);
  // Building a set of the entries shows that no jar appears twice.
  EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()).size(), entries.size());
  EXPECT_EQ(entries.front(), "/mc/libraries/ca/weblite/java-objc-bridge/1.1/java-objc-bridge-1.1.jar");
  // The class path starts with the first library the filtering keeps and ends with the version's
  // own client jar.
  EXPECT_EQ(entries.back(), "/mc/versions/1.20.1/1.20.1.jar");
  // The arm64 and the plain macOS natives jars both stay, while every Linux and Windows natives
  // jar is left out.
  EXPECT_TRUE(any_contains(entries, "lwjgl-glfw-3.3.1-natives-macos-arm64.jar"));
  EXPECT_TRUE(any_contains(entries, "lwjgl-glfw-3.3.1-natives-macos.jar"));
  EXPECT_FALSE(any_contains(entries, "natives-linux"));
  EXPECT_FALSE(any_contains(entries, "natives-windows"));
  EXPECT_FALSE(any_contains(entries, "linux-x86_64"));
}

// The Fabric profile names 1.21; the nearest real parent at hand is 1.21.1, whose document has
// the same shape. The jar the merged version names stays the profile's parent, 1.21.
TEST(RealLaunchCommand, FabricProfileMergedOverItsParent) {
  REQUIRE_REAL_FIXTURE(parent_path, "mojang-version-1.21.1.json");
  REQUIRE_REAL_FIXTURE(profile_path, "fabric-installed-profile-fabric-loader-0.15.11-1.21.json");
  // The profile is merged over its parent before building. The merged version's id names the
  // natives directory and the --version value.
  const VersionJson merged = merge_inherited_version(read_version(parent_path), read_version(profile_path));
  auto command = build_launch_command("/mc", merged, launcher_options());
  ASSERT_TRUE(command) << command.error().message();

  const std::string id = "fabric-loader-0.15.11-1.21";
  const std::string natives = "/mc/versions/" + id + "/natives";
  ASSERT_GE(command->args.size(), 9u);
  // Index 8 is again the class path, after the same seven JVM arguments and -cp.
  const std::string class_path = command->args[8];
  // The profile's property containing spaces stays a single argument and comes before its main
  // class, which replaces the parent's. The asset index 17 is not an option, so it comes from the
  // merged version.
  EXPECT_EQ(command->args, (Strings{"-XstartOnFirstThread",
                                    "-Djava.library.path=" + natives,
                                    "-Djna.tmpdir=" + natives,
                                    "-Dorg.lwjgl.system.SharedLibraryExtractPath=" + natives,
                                    "-Dio.netty.native.workdir=" + natives,
                                    "-Dminecraft.launcher.brand=Thornvale",
                                    "-Dminecraft.launcher.version=1.1.0",
                                    "-cp",
                                    class_path,
                                    "-DFabricMcEmu= net.minecraft.client.main.Main ",
                                    "net.fabricmc.loader.impl.launch.knot.KnotClient",
                                    "--username",
                                    "Steve",
                                    "--version",
                                    id,
                                    "--gameDir",
                                    "/data/instance",
                                    "--assetsDir",
                                    "/mc/assets",
                                    "--assetIndex",
                                    "17",
                                    "--uuid",
                                    "8667ba71b85a4004af54457a9734eed7",
                                    "--accessToken",
                                    "eyJ.token",
                                    "--clientId",
                                    "",
                                    "--xuid",
                                    "",
                                    "--userType",
                                    "msa",
                                    "--versionType",
                                    "release"}));

  // The loader's libraries have no downloads: their paths come from their names.
  const Strings entries = split_class_path(class_path);
  ASSERT_GE(entries.size(), 9u);
  // In the last nine entries, the profile's libraries follow the parent's, and the client jar of
  // the version the profile names comes last.
  EXPECT_EQ(
      Strings(entries.end() - 9, entries.end()),
      (Strings{
          "/mc/libraries/org/ow2/asm/asm/9.6/asm-9.6.jar",
          "/mc/libraries/org/ow2/asm/asm-analysis/9.6/asm-analysis-9.6.jar",
          "/mc/libraries/org/ow2/asm/asm-commons/9.6/asm-commons-9.6.jar",
          "/mc/libraries/org/ow2/asm/asm-tree/9.6/asm-tree-9.6.jar",
          "/mc/libraries/org/ow2/asm/asm-util/9.6/asm-util-9.6.jar",
          "/mc/libraries/net/fabricmc/sponge-mixin/0.13.3+mixin.0.8.5/sponge-mixin-0.13.3+mixin.0.8.5.jar",
          "/mc/libraries/net/fabricmc/intermediary/1.21/intermediary-1.21.jar",
          "/mc/libraries/net/fabricmc/fabric-loader/0.15.11/fabric-loader-0.15.11.jar",
          "/mc/versions/1.21/1.21.jar"}));
  // The parent's Linux natives are still filtered out after the merge.
  EXPECT_FALSE(any_contains(entries, "natives-linux"));
}

// Forge starts through its bootstrap main class, which finds the game itself: no client jar on
// the class path, and its module path built from the library directory placeholders.
TEST(RealLaunchCommand, ForgeMergedOverItsParentStartsWithoutTheClientJar) {
  REQUIRE_REAL_FIXTURE(parent_path, "mojang-version-1.20.1.json");
  REQUIRE_REAL_FIXTURE(forge_path, "forge-version-1.20.1-forge-47.4.23.json");
  const VersionJson merged = merge_inherited_version(read_version(parent_path), read_version(forge_path));
  auto command = build_launch_command("/mc", merged, launcher_options());
  ASSERT_TRUE(command) << command.error().message();
  const Strings& args = command->args;

  // The bootstrap main class splits the arguments: everything before it is a JVM argument, and
  // everything after it a game argument.
  const auto main = std::find(args.begin(), args.end(), "cpw.mods.bootstraplauncher.BootstrapLauncher");
  ASSERT_NE(main, args.end());
  const Strings jvm(args.begin(), main);
  const Strings game(main + 1, args.end());

  // at(8) is the class path, in the same position as in the other current commands. at() throws
  // instead of reading past the end.
  const Strings entries = split_class_path(jvm.at(8));
  EXPECT_FALSE(any_contains(entries, "/mc/versions/"));
  EXPECT_EQ(
      entries.back(),
      "/mc/libraries/net/minecraftforge/fmlearlydisplay/1.20.1-47.4.23/fmlearlydisplay-1.20.1-47.4.23.jar");

  // The module path follows -p, so both the flag and the argument after it must exist before it is
  // read.
  const auto module_path = std::find(jvm.begin(), jvm.end(), "-p");
  ASSERT_NE(module_path, jvm.end());
  ASSERT_NE(module_path + 1, jvm.end());
  EXPECT_EQ(
      split_class_path(*(module_path + 1)),
      (Strings{"/mc/libraries/cpw/mods/bootstraplauncher/1.1.2/bootstraplauncher-1.1.2.jar",
               "/mc/libraries/cpw/mods/securejarhandler/2.1.10/securejarhandler-2.1.10.jar",
               "/mc/libraries/org/ow2/asm/asm-commons/9.9.1/asm-commons-9.9.1.jar",
               "/mc/libraries/org/ow2/asm/asm-util/9.9.1/asm-util-9.9.1.jar",
               "/mc/libraries/org/ow2/asm/asm-analysis/9.9.1/asm-analysis-9.9.1.jar",
               "/mc/libraries/org/ow2/asm/asm-tree/9.9.1/asm-tree-9.9.1.jar",
               "/mc/libraries/org/ow2/asm/asm/9.9.1/asm-9.9.1.jar",
               "/mc/libraries/net/minecraftforge/JarJarFileSystems/0.3.19/JarJarFileSystems-0.3.19.jar"}));
  // The library directory placeholder expands to root plus /libraries.
  EXPECT_NE(std::find(jvm.begin(), jvm.end(), "-DlibraryDirectory=/mc/libraries"), jvm.end());
  // This text sits inside a longer argument, so it is matched as a substring.
  EXPECT_TRUE(any_contains(jvm, ",forge-,1.20.1-forge-47.4.23.jar"));

  const Strings forge_game = {
      "--launchTarget", "forgeclient",      "--fml.forgeVersion", "47.4.23",          "--fml.mcVersion",
      "1.20.1",         "--fml.forgeGroup", "net.minecraftforge", "--fml.mcpVersion", "20230612.114412"};
  // The modded version's own game arguments come last, after the parent's, so they are compared as
  // the tail of the list.
  ASSERT_GE(game.size(), forge_game.size());
  EXPECT_EQ(Strings(game.end() - forge_game.size(), game.end()), forge_game);
  // The parent's arguments lead, and --version shows the merged id rather than the parent's.
  EXPECT_EQ(Strings(game.begin(), game.begin() + 4),
            (Strings{"--username", "Steve", "--version", "1.20.1-forge-47.4.23"}));
}

}  // namespace
}  // namespace launch_core
