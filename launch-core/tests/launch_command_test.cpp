/*
 * Checks build_launch_command by parsing a version document, adjusting it or the LaunchOptions,
 * building the command for the root "/mc" and comparing the result with literal expectations. The
 * parameterised suite shares one base document with the pieces `jvm`, `main_class` and `game`,
 * which each case splices together with `cat`, so any change to the base document must be mirrored
 * in those constants. Further suites cover class path assembly, coordinate and missing-field
 * errors, the older minecraftArguments form, and the program, working directory and environment of
 * the command.
 */
#include "launch_command.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace launch_core {
namespace {

using Strings = std::vector<std::string>;

// Concatenates the parts in the order given; empty parts add nothing, so a case can list only the
// pieces it expects.
Strings cat(std::initializer_list<Strings> parts) {
  Strings all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A parse failure is recorded as a nonfatal failure and a default VersionJson is returned, so the
// test goes on and fails on its comparisons instead of stopping here.
VersionJson version_from(std::string_view text) {
  auto version = parse_version_json(text);
  if (!version) ADD_FAILURE() << version.error().message;
  return version.value_or(VersionJson{});
}

// Holds three jvm entries, then twelve plain game entries (six flag/value pairs), then two ruled
// game entries gated on the is_demo_user and has_custom_resolution features. The ruled entries
// must stay last, because drop_ruled_game_arguments cuts them off by size.
const char* const base_version = R"({
  "id": "test-1",
  "type": "snapshot",
  "mainClass": "net.minecraft.client.main.Main",
  "assets": "7",
  "libraries": [
    {"name": "com.example:alpha:1.0",
     "downloads": {"artifact": {"path": "com/example/alpha/1.0/alpha-1.0.jar", "url": "https://libraries.example/a.jar",
                                "sha1": "0123456789abcdef0123456789abcdef01234567", "size": 1}}}
  ],
  "arguments": {
    "jvm": ["-Djava.library.path=${natives_directory}", "-cp", "${classpath}"],
    "game": ["--username", "${auth_player_name}", "--accessToken", "${auth_access_token}",
             "--clientId", "${clientid}", "--xuid", "${auth_xuid}", "--userType", "${user_type}",
             "--versionType", "${version_type}",
             {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
             {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
              "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]}]
  }
})";

// The root, then "libraries", then the artifact path from the document.
const std::string library_jar = "/mc/libraries/com/example/alpha/1.0/alpha-1.0.jar";
// The client jar is expected at versions/<id>/<id>.jar when the document names no other jar.
const std::string client_jar = "/mc/versions/test-1/test-1.jar";
const std::string main_class = "net.minecraft.client.main.Main";
// Expected jvm arguments when no natives directory is given: it defaults to versions/<id>/natives.
// The class path joins entries with ':', with libraries first and the client jar last.
const Strings jvm = {"-Djava.library.path=/mc/versions/test-1/natives", "-cp",
                     library_jar + ":" + client_jar};
// Expected for the bootstrap main classes, whose class path omits the client jar.
const Strings jvm_without_client_jar = {"-Djava.library.path=/mc/versions/test-1/natives", "-cp",
                                        library_jar};
// Expected game arguments: clientid and auth_xuid are replaced with empty strings rather than
// dropped, user_type becomes "msa" and version_type comes from the document's "type".
const Strings game = {"--username", "Steve", "--accessToken", "tok", "--clientId",    "",
                      "--xuid",     "",      "--userType",    "msa", "--versionType", "snapshot"};

// No resolution, demo or server is set here, so both ruled game entries are expected to drop out
// and no trailing switches are added.
LaunchOptions default_options() {
  return LaunchOptions{
      .launcher_name = "Thornvale",
      .launcher_version = "1.1.0",
      .account = LaunchAccount::Microsoft{"Steve", "0f1e2d3c", "tok"},
  };
}

// The base version without its two ruled game entries (demo and resolution).
void drop_ruled_game_arguments(VersionJson& version) {
  // Keeps the first twelve entries, which are exactly the plain ones that `game` mirrors.
  version.arguments.game.resize(game.size());
}

// `name` becomes the test name suffix, so it must be a valid test identifier. `adjust` edits the
// document and options before the build, and `expected` is the whole argument vector.
struct LaunchCase {
  const char* name;
  std::function<void(VersionJson&, LaunchOptions&)> adjust;
  Strings expected;
};

class LaunchArguments : public ::testing::TestWithParam<LaunchCase> {};

// The options are moved because build_launch_command takes them by value.
TEST_P(LaunchArguments, AreBuiltInOrder) {
  VersionJson version = version_from(base_version);
  LaunchOptions options = default_options();
  GetParam().adjust(version, options);
  auto command = build_launch_command("/mc", version, std::move(options));
  ASSERT_TRUE(command) << command.error().message();
  EXPECT_EQ(command->args, GetParam().expected);
}

// The final lambda names each instance after its case, so failures report the case name rather
// than an index.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchArguments,
                         ::
                             testing::Values(LaunchCase{"ClientIdAndXuidBecomeEmptyArguments",
                                                        [](VersionJson&, LaunchOptions&) {},
                                                        cat({jvm, {main_class}, game})},
                                             LaunchCase{"OfflineAccountHasNoTokenAndStillTheMsaUserType",
                                                        [](VersionJson&, LaunchOptions& o) {
                                                          // With an offline account, the access token is
                                                          // expected to be empty while the user type stays
                                                          // "msa".
                                                          o.account = LaunchAccount::Offline{"Alex", "9a8b"};
                                                        },
                                                        cat({jvm,
                                                             {main_class},
                                                             {"--username", "Alex", "--accessToken", "",
                                                              "--clientId", "", "--xuid", "", "--userType",
                                                              "msa", "--versionType", "snapshot"}})},
                                             LaunchCase{"ResolutionFromTheVersionsOwnEntryIsNotRepeated",
                                                        [](VersionJson&, LaunchOptions& o) {
                                                          // The version's own resolution entry now passes its
                                                          // rule and is substituted with 1280 and 720. The
                                                          // builder must not append a second --width/--height
                                                          // pair.
                                                          o.resolution = Resolution{1280, 720};
                                                        },
                                                        cat({jvm,
                                                             {main_class},
                                                             game,
                                                             {"--width", "1280", "--height", "720"}})},
                                             LaunchCase{"ResolutionAppendedWhenTheVersionHasNone",
                                                        [](VersionJson& v, LaunchOptions& o) {
                                                          // With no resolution entry left in the document, the
                                                          // builder itself appends --width 1280 --height 720.
                                                          drop_ruled_game_arguments(v);
                                                          o.resolution = Resolution{1280, 720};
                                                        },
                                                        cat({jvm,
                                                             {main_class},
                                                             game,
                                                             {"--width", "1280", "--height", "720"}})},
                                             LaunchCase{"ResolutionHeightAppendedAloneWhenTheWidthIsThere",
                                                        [](VersionJson& v, LaunchOptions& o) {
                                                          // The document supplies only --width and its
                                                          // placeholder. The expectation is the width
                                                          // substituted (4096) and only the missing "--height
                                                          // 2160" appended.
                                                          drop_ruled_game_arguments(v);
                                                          v.arguments.game.emplace_back("--width");
                                                          v.arguments.game.emplace_back(
                                                              "${resolution_width}");
                                                          o.resolution = Resolution{4096, 2160};
                                                        },
                                                        cat({jvm,
                                                             {main_class},
                                                             game,
                                                             {"--width", "4096", "--height", "2160"}})},
                                             LaunchCase{
                                                 "WithoutResolutionItsPlaceholderStaysAsItIs",
                                                 [](VersionJson& v, LaunchOptions&) {
                                                   // Without a resolution option, ${resolution_width}
                                                   // is left verbatim, even when it sits inside a
                                                   // larger argument.
                                                   drop_ruled_game_arguments(v);
                                                   v.arguments.game.emplace_back("--w=${resolution_width}");
                                                 },
                                                 cat({jvm, {main_class}, game, {"--w=${resolution_width}"}})},
                                             LaunchCase{"DemoFromTheVersionAndAgainAtTheEnd",
                                                        [](VersionJson&, LaunchOptions& o) { o.demo = true; },
                                                        cat({jvm, {main_class}, game, {"--demo", "--demo"}})},
                                             LaunchCase{"DemoOnceWhenTheVersionHasNoDemoEntry",
                                                        [](VersionJson& v, LaunchOptions& o) {
                                                          // Unlike the previous case, no ruled demo entry
                                                          // remains, so "--demo" appears only once, from the
                                                          // trailing switches.
                                                          drop_ruled_game_arguments(v);
                                                          o.demo = true;
                                                        },
                                                        cat({jvm, {main_class}, game, {"--demo"}})},
                                             LaunchCase{
                                                 "ServerWithPort",
                                                 [](VersionJson&, LaunchOptions& o) {
                                                   // A port adds "--port" with its number after the
                                                   // host.
                                                   o.server = ServerAddress{"play.example.org", 25565};
                                                 },
                                                 cat({jvm,
                                                      {main_class},
                                                      game,
                                                      {"--server", "play.example.org", "--port", "25565"}})},
                                             LaunchCase{"ServerWithoutPort",
                                                        [](VersionJson&, LaunchOptions& o) {
                                                          // Without a port, only "--server" and the host are
                                                          // expected.
                                                          o.server =
                                                              ServerAddress{"play.example.org", std::nullopt};
                                                        },
                                                        cat({jvm,
                                                             {main_class},
                                                             game,
                                                             {"--server", "play.example.org"}})},
                                             LaunchCase{"TrailingSwitchesInTheirOrder",
                                                        [](VersionJson& v, LaunchOptions& o) {
                                                          // All trailing switches together fix their order:
                                                          // resolution, demo, server and port,
                                                          // disableMultiplayer, disableChat.
                                                          drop_ruled_game_arguments(v);
                                                          o.resolution = Resolution{640, 480};
                                                          o.demo = true;
                                                          o.server = ServerAddress{"10.0.0.5", 65535};
                                                          o.disable_multiplayer = true;
                                                          o.disable_chat = true;
                                                        },
                                                        cat({jvm,
                                                             {main_class},
                                                             game,
                                                             {"--width", "640", "--height", "480", "--demo",
                                                              "--server", "10.0.0.5", "--port", "65535",
                                                              "--disableMultiplayer", "--disableChat"}})},
                                             LaunchCase{"BootstrapLauncherLeavesTheClientJarOff",
                                                        [](VersionJson& v, LaunchOptions&) {
                                                          // This main class is expected to leave the client
                                                          // jar off the class path.
                                                          v.mainClass =
                                                              "cpw.mods.bootstraplauncher.BootstrapLauncher";
                                                        },
                                                        cat({jvm_without_client_jar,
                                                             {"cpw.mods.bootstraplauncher.BootstrapLauncher"},
                                                             game})},
                                             LaunchCase{"ForgeBootstrapLeavesTheClientJarOff",
                                                        [](VersionJson& v, LaunchOptions&) {
                                                          // The same rule holds for this second bootstrap main
                                                          // class.
                                                          v.mainClass =
                                                              "net.minecraftforge.bootstrap.ForgeBootstrap";
                                                        },
                                                        cat({jvm_without_client_jar,
                                                             {"net.minecraftforge.bootstrap.ForgeBootstrap"},
                                                             game})},
                                             LaunchCase{"AnyOtherMainClassGetsTheClientJarLast",
                                                        [](VersionJson& v, LaunchOptions&) {
                                                          // Any main class other than those two keeps the
                                                          // client jar at the end of the class path.
                                                          v.mainClass = "cpw.mods.modlauncher.Launcher";
                                                        },
                                                        cat({jvm, {"cpw.mods.modlauncher.Launcher"}, game})}),
                         [](const auto& info) { return std::string(info.param.name); });

// The "-cp" value of a command.
std::string class_path_of(const LaunchCommand& command) {
  // Takes the argument after the first "-cp". Returns an empty string when "-cp" is absent or is
  // the last argument.
  const auto cp = std::find(command.args.begin(), command.args.end(), "-cp");
  return cp == command.args.end() || cp + 1 == command.args.end() ? std::string() : *(cp + 1);
}

TEST(LaunchClassPath, ListsAllowedLibrariesOnceThenTheJarTheVersionNames) {
  // One case per library shape. The windows-ruled and natives-only entries are left out. An entry
  // with no artifact path gets a path derived from its coordinate, adding the classifier, or the
  // extension after '@'. The "com//example" path and the second asm entry are dropped as repeats
  // of earlier files. The malformed names must never be parsed, since those entries are skipped
  // first.
  const VersionJson version = version_from(R"({
    "id": "fabric-loader-0.15.11-1.21", "jar": "1.21", "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
    "libraries": [
      {"name": "com.example:alpha:1.0",
       "downloads": {"artifact": {"path": "com/example/alpha/1.0/alpha-1.0.jar", "url": "u", "sha1": "s", "size": 1}}},
      {"name": "com.example:windows-only:1.0", "rules": [{"action": "allow", "os": {"name": "windows"}}],
       "downloads": {"artifact": {"path": "com/example/windows-only/1.0/windows-only-1.0.jar", "url": "u", "sha1": "s", "size": 1}}},
      {"name": "com.example:natives-only:1.0", "natives": {"osx": "natives-osx"},
       "downloads": {"classifiers": {"natives-osx": {"path": "n/natives-osx.jar", "url": "u", "sha1": "s", "size": 1}}}},
      {"name": "com.example:natives-with-artifact:1.0", "natives": {"osx": "natives-osx"},
       "downloads": {"artifact": {"path": "com/example/nwa/1.0/nwa-1.0.jar", "url": "u", "sha1": "s", "size": 1}}},
      {"name": "org.ow2.asm:asm:9.6", "url": "https://maven.fabricmc.net/"},
      {"name": "com.example:classifiers-only:2.0", "downloads": {"classifiers": {}}},
      {"name": "org.lwjgl:lwjgl:3.3.3:natives-macos-arm64"},
      {"name": "com.example:zipped:1.0@zip"},
      {"name": "com.example:alpha-again:1.0",
       "downloads": {"artifact": {"path": "com//example/alpha/1.0/alpha-1.0.jar", "url": "u", "sha1": "s", "size": 1}}},
      {"name": "org.ow2.asm:asm:9.6"},
      {"name": "com.example:bad-name-but-natives-only", "natives": {"osx": "natives-osx"}},
      {"name": "com.example:bad-name-but-ruled-out", "rules": [{"action": "disallow"}]}
    ]
  })");
  auto command = build_launch_command("/mc", version, default_options());
  ASSERT_TRUE(command) << command.error().message();
  // The last entry follows the document's "jar" (1.21) rather than its id.
  EXPECT_EQ(class_path_of(*command),
            "/mc/libraries/com/example/alpha/1.0/alpha-1.0.jar"
            ":/mc/libraries/com/example/nwa/1.0/nwa-1.0.jar"
            ":/mc/libraries/org/ow2/asm/asm/9.6/asm-9.6.jar"
            ":/mc/libraries/com/example/classifiers-only/2.0/classifiers-only-2.0.jar"
            ":/mc/libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-macos-arm64.jar"
            ":/mc/libraries/com/example/zipped/1.0/zipped-1.0.zip"
            ":/mc/versions/1.21/1.21.jar");
}

TEST(LaunchClassPath, NamesThePinnedArm64JarsUnlessTheRewriteIsSkipped) {
  const VersionJson version = version_from(R"({
    "id": "lwjgl2", "mainClass": "net.minecraft.client.main.Main",
    "libraries": [
      {"name": "org.lwjgl.lwjgl:lwjgl:2.9.2-nightly-20140822",
       "downloads": {"artifact": {"path": "org/lwjgl/lwjgl/lwjgl/2.9.2-nightly-20140822/lwjgl-2.9.2-nightly-20140822.jar",
                                  "url": "u", "sha1": "s", "size": 1}}}
    ]
  })");
  const std::string own_lwjgl =
      "/mc/libraries/org/lwjgl/lwjgl/lwjgl/2.9.2-nightly-20140822/lwjgl-2.9.2-nightly-20140822.jar";
  const std::string pinned_lwjgl =
      "/mc/libraries/org/lwjgl/lwjgl/lwjgl/2.9.4-nightly-20150209/lwjgl-2.9.4-nightly-20150209.jar";

  // By default the listed 2.9.2 nightly jar is replaced by the 2.9.4 nightly path.
  auto rewritten = build_launch_command("/mc", version, default_options());
  ASSERT_TRUE(rewritten) << rewritten.error().message();
  const std::string rewritten_path = class_path_of(*rewritten);
  // Uses substring checks, so any other entries the rewrite adds do not matter.
  EXPECT_EQ(rewritten_path.find(own_lwjgl), std::string::npos) << rewritten_path;
  EXPECT_NE(rewritten_path.find(pinned_lwjgl), std::string::npos) << rewritten_path;

  LaunchOptions options = default_options();
  // Skipping compatibility keeps the document's own jar, followed by the client jar.
  options.skip_compatibility = true;
  auto kept = build_launch_command("/mc", version, std::move(options));
  ASSERT_TRUE(kept) << kept.error().message();
  EXPECT_EQ(class_path_of(*kept), own_lwjgl + ":/mc/versions/lwjgl2/lwjgl2.jar");
}

// A two-part name on a library without downloads cannot form a path. The whole build fails with
// InvalidMavenCoordinate carrying the name exactly as written.
TEST(LaunchClassPath, LibraryNameThatIsNotACoordinateFailsTheWholeCall) {
  VersionJson version = version_from(base_version);
  Library library;
  library.name = "com.example:no-version";
  version.libraries.push_back(library);
  auto command = build_launch_command("/mc", version, default_options());
  ASSERT_FALSE(command);
  const auto* error = std::get_if<core_error::InvalidMavenCoordinate>(&command.error());
  ASSERT_NE(error, nullptr) << command.error().diagnostic();
  EXPECT_EQ(error->coordinate, "com.example:no-version");
}

// With both fields missing, the error names id, so id is checked first. Once id is restored, the
// mainClass error is a MissingField whose context is the id.
TEST(LaunchCommandErrors, MissingIdIsReportedBeforeTheMainClass) {
  VersionJson version = version_from(base_version);
  version.id.reset();
  version.mainClass.reset();
  auto command = build_launch_command("/mc", version, default_options());
  ASSERT_FALSE(command);
  EXPECT_EQ(command.error().message(), "missing field id in version json");

  version.id = "test-1";
  command = build_launch_command("/mc", version, default_options());
  ASSERT_FALSE(command);
  const auto* error = std::get_if<core_error::MissingField>(&command.error());
  ASSERT_NE(error, nullptr) << command.error().diagnostic();
  EXPECT_EQ(error->context, "test-1");
  EXPECT_EQ(error->field, "mainClass");
  EXPECT_EQ(command.error().message(), "missing field mainClass in test-1");
}

// minecraftArguments has a leading space, a doubled space and a trailing space, and there is no
// arguments object.
const char* const legacy_version = R"({
  "id": "legacy-1", "mainClass": "net.minecraft.client.Minecraft", "assets": "legacy",
  "minecraftArguments": " ${auth_player_name}  ${auth_session} --assetsDir ${game_assets} ",
  "libraries": [
    {"name": "com.example:alpha:1.0",
     "downloads": {"artifact": {"path": "com/example/alpha/1.0/alpha-1.0.jar", "url": "u", "sha1": "s", "size": 1}}}
  ]
})";

// Splitting at every single space turns each extra space into an empty argument: "", name, "",
// token, --assetsDir, the assets path, "". auth_session takes the access token, and the assets
// "legacy" map to assets/virtual/legacy. With no jvm entries, the fallback -XstartOnFirstThread,
// library path and -cp are used.
TEST(LaunchLegacyVersion, FallbackJvmArgumentsAndGameArgumentsSplitAtEverySpace) {
  auto command = build_launch_command("/mc", version_from(legacy_version), default_options());
  ASSERT_TRUE(command) << command.error().message();
  EXPECT_EQ(command->args,
            (Strings{"-XstartOnFirstThread", "-Djava.library.path=/mc/versions/legacy-1/natives", "-cp",
                     library_jar + ":/mc/versions/legacy-1/legacy-1.jar", "net.minecraft.client.Minecraft",
                     "", "Steve", "", "tok", "--assetsDir", "/mc/assets/virtual/legacy", ""}));
}

// minecraftArguments replaces arguments.game, so "--ignored" never appears. Because the version's
// jvm entries survive, the fallback is not used, and the expected command has no -cp at all.
TEST(LaunchLegacyVersion, MinecraftArgumentsWinOverGameArgumentsWhileJvmArgumentsStillCount) {
  VersionJson version = version_from(legacy_version);
  version.minecraftArguments = "--username ${auth_player_name}";
  version.arguments.game = {ArgumentValue::Plain{"--ignored"}};
  version.arguments.jvm = {ArgumentValue::Plain{"-Xmx2G"},
                           ArgumentValue::Plain{"-Dnatives=${natives_directory}"}};
  auto command = build_launch_command("/mc", version, default_options());
  ASSERT_TRUE(command) << command.error().message();
  EXPECT_EQ(command->args, (Strings{"-Xmx2G", "-Dnatives=/mc/versions/legacy-1/natives",
                                    "net.minecraft.client.Minecraft", "--username", "Steve"}));
}

// The only jvm entry is linux-only and is expected to be ruled out. That leaves no jvm arguments,
// so the fallback returns and uses the given natives directory.
TEST(LaunchLegacyVersion, JvmEntriesAllRuledOutGiveTheFallback) {
  VersionJson version = version_from(legacy_version);
  version.minecraftArguments = "";
  version.arguments.jvm =
      json::read<std::vector<ArgumentValue>>(R"([{"rules": [{"action": "allow", "os": {"name": "linux"}}],
                                                  "value": "-Dlinux=true"}])")
          .value();
  LaunchOptions options = default_options();
  options.natives_directory = "/elsewhere/natives";
  auto command = build_launch_command("/mc", version, std::move(options));
  ASSERT_TRUE(command) << command.error().message();
  // An empty minecraftArguments is one empty game argument.
  EXPECT_EQ(command->args, (Strings{"-XstartOnFirstThread", "-Djava.library.path=/elsewhere/natives", "-cp",
                                    library_jar + ":/mc/versions/legacy-1/legacy-1.jar",
                                    "net.minecraft.client.Minecraft", ""}));
}

// With no java path or game directory given, the program is the bare "java", the working directory
// is versions/<id> and no environment is set.
TEST(LaunchCommandShape, DefaultsBelowTheVersionFolderAndTheBareJava) {
  auto command = build_launch_command("/mc", version_from(base_version), default_options());
  ASSERT_TRUE(command) << command.error().message();
  EXPECT_EQ(command->program, "java");
  EXPECT_EQ(command->working_directory, "/mc/versions/test-1");
  EXPECT_TRUE(command->env.empty());
}

// The game directory becomes both the working directory and the value of ${game_directory}, and
// the natives directory feeds java.library.path.
TEST(LaunchCommandShape, GivenJavaAndDirectoriesAreUsedEverywhere) {
  VersionJson version = version_from(base_version);
  version.arguments.game = {ArgumentValue::Plain{"--gameDir"}, ArgumentValue::Plain{"${game_directory}"}};
  LaunchOptions options = default_options();
  options.java_path = "/opt/runtime/bin/java";
  options.game_directory = "/data/instance";
  options.natives_directory = "/data/natives";
  auto command = build_launch_command("/mc", version, std::move(options));
  ASSERT_TRUE(command) << command.error().message();
  EXPECT_EQ(*command, (LaunchCommand{
                          .program = "/opt/runtime/bin/java",
                          .args = {"-Djava.library.path=/data/natives", "-cp", library_jar + ":" + client_jar,
                                   main_class, "--gameDir", "/data/instance"},
                          .working_directory = "/data/instance",
                          .env = {},
                      }));
}

}  // namespace
}  // namespace launch_core
