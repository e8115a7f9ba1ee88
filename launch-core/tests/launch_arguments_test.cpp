/*
 * Tests placeholder substitution and rule-filtered argument expansion. ContextParts holds the
 * values a test may change and builds a SubstitutionContext from them on demand, so each test
 * edits the fields first and calls context() afterwards. The parameterised table checks each
 * placeholder alone and inside mixed or malformed text. The following tests cover offline
 * accounts, a missing version id and the order of substitution passes. The last test feeds a JSON
 * argument list through expand_arguments under different feature flags.
 */
#include "launch_arguments.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

using Strings = std::vector<std::string>;

VersionJson version_with_id(std::string id) {
  VersionJson version;
  version.id = std::move(id);
  return version;
}

// A context like the one built for 1.20.1 below /mc, with texts that tell each value apart.
struct ContextParts {
  VersionJson version = version_with_id("1.20.1");
  LaunchAccount account = LaunchAccount::Microsoft{"Steve", "0f1e2d3c", "token-xyz"};
  std::string launcher_name = "Thornvale";
  // Extra placeholders, keyed by their full ${...} text, including the braces. The map is empty
  // unless a test fills it.
  std::unordered_map<std::string, std::string> extra;

  SubstitutionContext context() const {
    // The context has no assets or library directory field; the table shows that both are derived
    // from root, so /mc gives /mc/assets, /mc/assets/virtual/legacy and /mc/libraries.
    return SubstitutionContext{
        .root = "/mc",
        .natives_directory = "/mc/versions/1.20.1/natives",
        .game_directory = "/data/instance",
        .version = version,
        .account = account,
        .classpath = "/mc/libraries/a.jar:/mc/versions/1.20.1/1.20.1.jar",
        .launcher_name = launcher_name,
        .launcher_version = "1.1.0",
        .version_type = "release",
        .assets_index_name = "5",
        .extra = extra,
    };
  }
};

struct PlaceholderCase {
  const char* argument;
  const char* expected;
};

class EachPlaceholder : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(EachPlaceholder, IsReplacedByItsValue) {
  const ContextParts parts;
  EXPECT_EQ(substitute_placeholders(GetParam().argument, parts.context()), GetParam().expected);
}

// Unknown names, such as ${quickPlayPath}, and ${resolution_width} while extra is empty, stay
// exactly as written, and so do broken forms. In ${${auth_uuid}} only the inner, complete
// placeholder matches, which leaves the outer braces around its value. Empty input stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, EachPlaceholder,
    ::testing::Values(
        PlaceholderCase{"${natives_directory}", "/mc/versions/1.20.1/natives"},
        PlaceholderCase{"${launcher_name}", "Thornvale"}, PlaceholderCase{"${launcher_version}", "1.1.0"},
        PlaceholderCase{"${classpath}", "/mc/libraries/a.jar:/mc/versions/1.20.1/1.20.1.jar"},
        PlaceholderCase{"${auth_player_name}", "Steve"}, PlaceholderCase{"${version_name}", "1.20.1"},
        PlaceholderCase{"${game_directory}", "/data/instance"},
        PlaceholderCase{"${assets_root}", "/mc/assets"}, PlaceholderCase{"${assets_index_name}", "5"},
        PlaceholderCase{"${auth_uuid}", "0f1e2d3c"}, PlaceholderCase{"${auth_access_token}", "token-xyz"},
        PlaceholderCase{"${clientid}", ""}, PlaceholderCase{"${auth_xuid}", ""},
        PlaceholderCase{"${user_type}", "msa"}, PlaceholderCase{"${version_type}", "release"},
        PlaceholderCase{"${user_properties}", "{}"},
        PlaceholderCase{"${game_assets}", "/mc/assets/virtual/legacy"},
        PlaceholderCase{"${auth_session}", "token-xyz"},
        PlaceholderCase{"${library_directory}", "/mc/libraries"},
        PlaceholderCase{"${classpath_separator}", ":"},
        // Inside longer texts, several times, next to texts that only look alike.
        PlaceholderCase{"-Djava.library.path=${natives_directory}",
                        "-Djava.library.path=/mc/versions/1.20.1/natives"},
        PlaceholderCase{"${library_directory}/a.jar${classpath_separator}${library_directory}/b.jar",
                        "/mc/libraries/a.jar:/mc/libraries/b.jar"},
        PlaceholderCase{"${auth_uuid}${auth_uuid}", "0f1e2d3c0f1e2d3c"},
        PlaceholderCase{"${quickPlayPath}", "${quickPlayPath}"},
        PlaceholderCase{"${resolution_width}", "${resolution_width}"},
        PlaceholderCase{"$auth_uuid {auth_uuid} ${auth_uuid", "$auth_uuid {auth_uuid} ${auth_uuid"},
        PlaceholderCase{"${${auth_uuid}}", "${0f1e2d3c}"}, PlaceholderCase{"", ""}));

TEST(SubstitutePlaceholders, OfflineAccountHasEmptyTokensButStillTheMsaUserType) {
  ContextParts parts;
  // An offline account has no token, so both the token and the session placeholder become empty,
  // while the user type stays the same as for the other account kind.
  parts.account = LaunchAccount::Offline{"Alex", "9a8b"};
  const auto context = parts.context();
  EXPECT_EQ(substitute_placeholders("${auth_access_token}", context), "");
  EXPECT_EQ(substitute_placeholders("[${auth_session}]", context), "[]");
  EXPECT_EQ(substitute_placeholders("${user_type}", context), "msa");
  EXPECT_EQ(substitute_placeholders("${auth_player_name}:${auth_uuid}", context), "Alex:9a8b");
}

TEST(SubstitutePlaceholders, VersionWithoutIdNamesAnEmptyVersion) {
  ContextParts parts;
  // With no id, the version name becomes empty instead of being left as the placeholder text.
  parts.version.id.reset();
  EXPECT_EQ(substitute_placeholders("--version=${version_name}", parts.context()), "--version=");
}

// Each placeholder is replaced in a pass of its own, in a fixed order, then the extra ones: a value
// is read again only by the passes that come after its own.
TEST(SubstitutePlaceholders, ValuesMeetOnlyTheLaterPasses) {
  // The numbers in the comments below are the placeholders' positions in the table above.
  ContextParts parts;
  parts.account = LaunchAccount::Microsoft{"${launcher_name}", "${auth_access_token}", "tok"};
  parts.launcher_name = "${auth_player_name}+${resolution_width}";
  parts.extra = {{"${resolution_width}", "854"}, {"${resolution_height}", "${auth_uuid}"}};
  // Trace: pass 2 turns ${launcher_name} into ${auth_player_name}+${resolution_width}. Pass 5
  // swaps in the player name, itself ${launcher_name}, which pass 2 never sees again. The extra
  // entry then turns the width placeholder into 854.
  const auto context = parts.context();
  // launcher_name (2) -> player name (5) is a later pass, and the extra entries come last.
  EXPECT_EQ(substitute_placeholders("${launcher_name}", context), "${launcher_name}+854");
  // The uuid (10) holds the token placeholder (11), a later pass.
  EXPECT_EQ(substitute_placeholders("${auth_uuid}", context), "tok");
  // An extra value is not read again.
  EXPECT_EQ(substitute_placeholders("${resolution_height}", context), "${auth_uuid}");
}

TEST(ExpandArguments, KeepsOrderAndTakesRuledEntriesOnlyWhenAllowed) {
  ContextParts parts;
  parts.extra = {{"${resolution_width}", "1280"}, {"${resolution_height}", "720"}};
  const auto context = parts.context();
  // An entry whose rule allows it only with a feature needs that feature set. In both runs the
  // expectations keep the osx entry and drop the windows one, so the os rules are matched as osx
  // here. An empty rules list allows its entry, and an empty value adds nothing.
  const auto arguments = json::read<std::vector<ArgumentValue>>(R"([
    "--username", "${auth_player_name}",
    {"rules": [{"action": "allow", "features": {"is_demo_user": true}}], "value": "--demo"},
    {"rules": [{"action": "allow", "features": {"has_custom_resolution": true}}],
     "value": ["--width", "${resolution_width}", "--height", "${resolution_height}"]},
    {"rules": [{"action": "allow", "os": {"name": "osx"}}], "value": ["-XstartOnFirstThread"]},
    {"rules": [{"action": "allow", "os": {"name": "windows"}}], "value": "-Xwindows"},
    {"rules": [], "value": "${version_type}"},
    {"value": []}
  ])");
  ASSERT_TRUE(arguments) << arguments.error().message;

  // With no features, only the plain strings, the osx entry and the empty-rules entry remain, in
  // input order.
  EXPECT_EQ(expand_arguments(*arguments, context, LaunchFeatures{}),
            (Strings{"--username", "Steve", "-XstartOnFirstThread", "release"}));
  // Turning both features on adds --demo and the resolution pair, each at its place in the input,
  // with the sizes taken from extra.
  EXPECT_EQ(expand_arguments(*arguments, context,
                             LaunchFeatures{.is_demo_user = true, .has_custom_resolution = true}),
            (Strings{"--username", "Steve", "--demo", "--width", "1280", "--height", "720",
                     "-XstartOnFirstThread", "release"}));
  // An empty argument list yields an empty result.
  EXPECT_TRUE(expand_arguments({}, context, LaunchFeatures{}).empty());
}

}  // namespace
}  // namespace launch_core
