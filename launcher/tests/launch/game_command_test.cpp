/*
 * Tests how apply_launch_settings rewrites a launch command from settings, a version's game
 * arguments and a community manifest, along with the helpers it is built from: take_jvm_args,
 * keep_jvm_arg, split_jvm_args and supports_quick_play. The table cases fix the order of the
 * result: heap options first, then the manifest's JVM arguments, the user's extra JVM arguments,
 * the rest of the command, the server address or quick play, and last full screen. A wrapper
 * command takes the program's place, and the java path goes after the wrapper's own words. The
 * working directory and environment must come through unchanged.
 */
#include "launch/game_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace launcher {
namespace {

using launch_core::ArgumentValue;
using launch_core::LaunchCommand;
using launch_core::Rule;
using launch_core::RuleAction;
using launch_core::RuledArgument;
using launch_core::StringOrVec;
using launch_core::VersionJson;
using Args = std::vector<std::string>;

// The rewrite uses this argument as the boundary: only what comes before it is treated as JVM
// arguments.
constexpr std::string_view main_class = "net.minecraft.client.main.Main";
const std::string java = "/data/minecraft/runtime/java-runtime-delta/bin/java";

// A rule that this launcher never satisfies: quick play must be found even behind it.
const std::vector<Rule> never = {
    Rule{RuleAction::Allow, std::nullopt,
         std::unordered_map<std::string, bool>{{"is_quick_play_multiplayer", true}}}};

// Only mainClass and the game arguments are set, so quick play can only be found among these
// arguments.
VersionJson version_with(std::vector<ArgumentValue> game_arguments) {
  VersionJson version;
  version.mainClass = std::string(main_class);
  version.arguments.game = std::move(game_arguments);
  return version;
}

// The server's host and port show up in the expected "--server"/"--port" pair or as
// "play.example.net:25570" for quick play.
Manifest community_manifest(Args extra_jvm_args = {}) {
  Manifest manifest;
  manifest.server = ServerInfo{"play.example.net", 25570, "Thornvale"};
  manifest.java.extraJvmArgs = std::move(extra_jvm_args);
  return manifest;
}

// The launch core's usual output for a modern version.
Args core_args() {
  // The library path and class path come before the main class and count as JVM arguments;
  // "--username Steve" after it is a game argument.
  return {"-Djava.library.path=/n", "-cp", "a.jar:b.jar", std::string(main_class), "--username", "Steve"};
}

Args concat(std::initializer_list<Args> parts) {
  Args all;
  for (const Args& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Expected when Settings is left at its defaults; cases that set maxRamMb show the maximum
// following it while -Xms stays at 1024M.
const Args heap = {"-Xms1024M", "-Xmx4096M"};
// Appended when the version offers no quick play argument; it goes before "--fullscreen".
const Args server = {"--server", "play.example.net", "--port", "25570"};

TEST(GameCommand, RewritesTheLaunchCommand) {
  const struct {
    std::string_view name;
    Args args;
    Settings settings;
    Args manifest_jvm_args;
    std::vector<ArgumentValue> game_arguments;
    std::string program;
    Args expected;
  } cases[] = {
      {"heap options before the main class leave, whatever follows their name",
       {"-Xmx2G", "-Djava.library.path=/n", "-Xms", "-Xmx", "-Xms512Mfoo", std::string(main_class), "-Xmx9G"},
       {},
       {},
       {},
       java,
       concat({heap, {"-Djava.library.path=/n", std::string(main_class), "-Xmx9G"}, server})},
      {"the user's heap, raised to 1024 MB",
       core_args(),
       {.maxRamMb = 512},
       {},
       {},
       java,
       concat({{"-Xms1024M", "-Xmx1024M"}, core_args(), server})},
      {"community arguments whole, the user's split on white space, then the command's own",
       {"-xmx1G", "-XX:+UseG1GC", "-Xss2M", std::string(main_class)},
       {.maxRamMb = 6144, .extraJvmArgs = "  -Dx=1    -Dy=\"2 3\"\t\u00A0-Dz\u3000"},
       {"-Dcommunity=a b", "-Dsecond"},
       {},
       java,
       concat({{"-Xms1024M", "-Xmx6144M", "-Dcommunity=a b", "-Dsecond", "-Dx=1", "-Dy=\"2", "3\"", "-Dz",
                "-xmx1G", "-XX:+UseG1GC", "-Xss2M", std::string(main_class)},
               server})},
      {"without the main class every argument counts as a JVM argument",
       {"-Xmx1G", "--demo", "x"},
       {.extraJvmArgs = "-Dextra"},
       {},
       {},
       java,
       concat({heap, {"-Dextra", "--demo", "x"}, server})},
      {"quick play when the version offers it plainly",
       core_args(),
       {},
       {},
       {ArgumentValue{"--username"}, ArgumentValue{"--quickPlayMultiplayer"}},
       java,
       concat({heap, core_args(), {"--quickPlayMultiplayer", "play.example.net:25570"}})},
      {"quick play offered only behind rules",
       core_args(),
       {},
       {},
       {ArgumentValue{RuledArgument{never, StringOrVec{"--quickPlayMultiplayer"}}}},
       java,
       concat({heap, core_args(), {"--quickPlayMultiplayer", "play.example.net:25570"}})},
      {"quick play inside a ruled list",
       core_args(),
       {},
       {},
       {ArgumentValue{
           RuledArgument{never, StringOrVec{Args{"--quickPlayMultiplayer", "${quickPlayMultiplayer}"}}}}},
       java,
       concat({heap, core_args(), {"--quickPlayMultiplayer", "play.example.net:25570"}})},
      {"full screen after the server",
       core_args(),
       {.fullscreen = true},
       {},
       {},
       java,
       concat({heap, core_args(), server, {"--fullscreen"}})},
      {"a wrapper command runs the game's program",
       core_args(),
       {.fullscreen = true, .wrapperCommand = " gamemoderun  'my wrapper' --x "},
       {},
       {},
       "gamemoderun",
       concat({{"my wrapper", "--x", java}, heap, core_args(), server, {"--fullscreen"}})},
      {"a blank wrapper command changes nothing",
       core_args(),
       {.wrapperCommand = " \u3000\t"},
       {},
       {},
       java,
       concat({heap, core_args(), server})},
  };
  // Every case starts from the same program, working directory and environment, so the last two
  // checks catch any change to fields the rewrite must not touch.
  for (const auto& c : cases) {
    LaunchCommand command{java, c.args, "/data/instance", {{"KEEP", "me"}}};
    // ASSERT, so that a refused rewrite does not go on to compare fields that were never
    // rewritten.
    ASSERT_TRUE(apply_launch_settings(command, version_with(c.game_arguments), c.settings,
                                      community_manifest(c.manifest_jvm_args)))
        << c.name;
    EXPECT_EQ(command.program, c.program) << c.name;
    EXPECT_EQ(command.args, c.expected) << c.name;
    EXPECT_EQ(command.working_directory, "/data/instance") << c.name;
    EXPECT_EQ(command.env, (std::vector<std::pair<std::string, std::string>>{{"KEEP", "me"}})) << c.name;
  }
}

TEST(GameCommand, AProgramThatIsNotUtf8GoesBehindTheWrapperAsReplacedText) {
  // The literal is split because a hex escape takes in every hex digit that follows it, and "d"
  // would become part of "\xFF".
  LaunchCommand command{
      "/opt/j\xFF"
      "dk/bin/java",
      core_args(),
      "/data/instance",
      {}};
  ASSERT_TRUE(
      apply_launch_settings(command, version_with({}), {.wrapperCommand = "wrap"}, community_manifest()));
  EXPECT_EQ(command.program, "wrap");
  EXPECT_EQ(command.args.front(),
            "/opt/j\uFFFD"
            "dk/bin/java");
}

// A wrapper that splits into an empty first word is refused, and the command stays equal to its
// copy taken before the call.
TEST(GameCommand, AWrapperWhoseFirstWordIsEmptyIsRefusedAndTheCommandKept) {
  for (const std::string_view wrapper : {"\"\" gamemoderun", "''", "  '' x"}) {
    LaunchCommand command{java, core_args(), "/data/instance", {}};
    const LaunchCommand before = command;
    const auto result = apply_launch_settings(command, version_with({}),
                                              {.wrapperCommand = std::string(wrapper)}, community_manifest());
    ASSERT_FALSE(result) << wrapper;
    EXPECT_EQ(result.error().display(),
              "Erreur de lancement : la commande d'enveloppe ne commence par aucun programme")
        << wrapper;
    EXPECT_EQ(command, before) << wrapper;
  }
}

// From the first N arguments, take_jvm_args returns those kept by keep_jvm_arg and erases all N
// from the list. Here "-Xmx" and "-Xms2G" are dropped, leaving {"-xms1G","-XX:+X"}. A count of 10
// is larger than the two arguments that remain, so it takes them all, drops "-Xmx3G" and empties
// the list.
TEST(GameCommand, TakesTheLeadingArgumentsWithoutHeapOptions) {
  Args args = {"-Xmx", "-xms1G", "-Xms2G", "-XX:+X", "Main", "-Xmx3G"};
  EXPECT_EQ(take_jvm_args(args, 4), (Args{"-xms1G", "-XX:+X"}));
  EXPECT_EQ(args, (Args{"Main", "-Xmx3G"}));
  EXPECT_EQ(take_jvm_args(args, 10), (Args{"Main"}));
  EXPECT_TRUE(args.empty());
}

// Only an exact, case-sensitive "-Xmx" or "-Xms" prefix at the very start is dropped, even with no
// value after it; "-Xm" and anything with a leading space are kept.
TEST(GameCommand, OnlyHeapSizeOptionsAreDropped) {
  for (const std::string_view dropped : {"-Xmx", "-Xms", "-Xmx4G", "-Xms1024M", "-Xmxanything"}) {
    EXPECT_FALSE(keep_jvm_arg(dropped)) << dropped;
  }
  for (const std::string_view kept :
       {"", "-Xm", "-xmx4G", "-XMX4G", "-Xss2M", "-XX:MaxRAM=1G", "Xmx4G", " -Xmx4G"}) {
    EXPECT_TRUE(keep_jvm_arg(kept)) << kept;
  }
}

// Splitting uses ASCII and Unicode white space, including no-break space, U+205F, U+3000 and
// U+2028. Quotes and backslashes group nothing, and a zero-width space stays inside a word.
TEST(GameCommand, SplitsJvmArgumentsOnWhiteSpaceOnly) {
  const struct {
    std::string_view text;
    Args words;
  } cases[] = {
      {"", {}},
      {" \t\n\u2028 ", {}},
      {"-Da", {"-Da"}},
      {"  -Da    -Db  ", {"-Da", "-Db"}},
      {"-Da\u00A0-Db\u205F\u3000-Dc", {"-Da", "-Db", "-Dc"}},
      {"-Dname=\"a b\" 'c d'", {"-Dname=\"a", "b\"", "'c", "d'"}},
      {"-Dpath=a\\ b", {"-Dpath=a\\", "b"}},
      {"-Dé=ü\u200B", {"-Dé=ü\u200B"}},
  };
  // PrintToString shows the case's text escaped, so invisible white space can be told apart in a
  // failure.
  for (const auto& c : cases) EXPECT_EQ(split_jvm_args(c.text), c.words) << testing::PrintToString(c.text);
}

// Only a literal "--quickPlayMultiplayer" among arguments.game counts, whether plain or behind
// rules. Other quick play flags do not count, nor do legacy minecraftArguments or JVM arguments.
TEST(GameCommand, QuickPlayIsFoundOnlyAmongTheGameArguments) {
  EXPECT_FALSE(supports_quick_play(VersionJson{}));
  EXPECT_FALSE(
      supports_quick_play(version_with({ArgumentValue{"--quickPlaySingleplayer"},
                                        ArgumentValue{RuledArgument{{}, StringOrVec{"--quickPlay"}}}})));
  VersionJson legacy;
  legacy.minecraftArguments = "--username ${auth_player_name} --quickPlayMultiplayer x";
  legacy.arguments.jvm = {ArgumentValue{"--quickPlayMultiplayer"}};
  EXPECT_FALSE(supports_quick_play(legacy));
  EXPECT_TRUE(supports_quick_play(version_with({ArgumentValue{"--quickPlayMultiplayer"}})));
}

}  // namespace
}  // namespace launcher
