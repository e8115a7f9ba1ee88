/*
 * Tests rules_allow, which decides from a rule list and a set of launch features whether something
 * applies. The cases show that an empty list allows, a list in which no rule applies disallows,
 * and the last rule that applies decides. An OS clause's name must match whole and by case, and a
 * feature map must match every entry against its own flag. The rule and os helpers only build the
 * aggregates, leaving omitted parts unset.
 */
#include "rules.hpp"

#include <gtest/gtest.h>

namespace launch_core {
namespace {

Rule rule(RuleAction action, std::optional<RuleOs> os = std::nullopt,
          std::optional<std::unordered_map<std::string, bool>> features = std::nullopt) {
  return Rule{action, std::move(os), std::move(features)};
}

RuleOs os(std::optional<std::string> name, std::optional<std::string> arch = std::nullopt,
          std::optional<std::string> version = std::nullopt) {
  return RuleOs{std::move(name), std::move(arch), std::move(version)};
}

constexpr auto allow = RuleAction::Allow;
constexpr auto disallow = RuleAction::Disallow;

TEST(RulesAllow, OperatingSystemAndArchitecture) {
  struct Case {
    const char* what;
    std::vector<Rule> rules;
    bool allowed;
  };
  // The expectations take "osx" as the name that matches the running system. A version pattern
  // given alone makes the clause apply, in an allow rule as in a disallow rule.
  const Case cases[] = {
      {"no rules", {}, true},
      {"disallow osx", {rule(disallow, os("osx"))}, false},
      {"allow, then disallow osx", {rule(allow), rule(disallow, os("osx"))}, false},
      {"allow, then disallow windows", {rule(allow), rule(disallow, os("windows"))}, true},
      {"allow osx only", {rule(allow, os("osx"))}, true},
      {"allow linux only", {rule(allow, os("linux"))}, false},
      {"name matched whole and by case",
       {rule(allow, os("macos")), rule(allow, os("osx ")), rule(allow, os("OSX"))},
       false},
      {"allow osx on x86", {rule(allow, os("osx", "x86"))}, false},
      {"allow osx on x64", {rule(allow, os("osx", "x64"))}, true},
      {"allow any os on arm64", {rule(allow, os(std::nullopt, "arm64"))}, true},
      {"disallow x86 alone", {rule(allow), rule(disallow, os(std::nullopt, "x86"))}, true},
      {"os with only a version", {rule(allow, os(std::nullopt, std::nullopt, "^10\\.5\\."))}, true},
      {"disallow os with only a version",
       {rule(allow), rule(disallow, os(std::nullopt, std::nullopt, "^1"))},
       false},
      {"last applying rule decides",
       {rule(disallow), rule(allow, os("osx")), rule(disallow, os("windows"))},
       true},
  };
  // Every feature is off here, so only the OS clauses decide.
  for (const auto& c : cases) EXPECT_EQ(rules_allow(c.rules, LaunchFeatures{}), c.allowed) << c.what;
}

TEST(RulesAllow, Features) {
  // A feature required to be true fails while the flag is off and passes once it is set.
  const std::vector<Rule> demo = {rule(allow, std::nullopt, {{{"is_demo_user", true}}})};
  EXPECT_FALSE(rules_allow(demo, LaunchFeatures{}));
  EXPECT_TRUE(rules_allow(demo, LaunchFeatures{.is_demo_user = true}));

  // A name that LaunchFeatures does not have counts as false: requiring it true fails even with
  // other flags set, and requiring it false passes.
  const std::vector<Rule> unknown_true = {rule(allow, std::nullopt, {{{"has_fancy_thing", true}}})};
  const std::vector<Rule> unknown_false = {rule(allow, std::nullopt, {{{"has_fancy_thing", false}}})};
  EXPECT_FALSE(rules_allow(unknown_true, LaunchFeatures{.is_demo_user = true}));
  EXPECT_TRUE(rules_allow(unknown_false, LaunchFeatures{}));

  // An empty map requires nothing, so the rule applies as if it had no features.
  const std::vector<Rule> empty_features = {
      rule(allow, std::nullopt, std::unordered_map<std::string, bool>{})};
  EXPECT_TRUE(rules_allow(empty_features, LaunchFeatures{}));

  // Every entry must match, each against its own flag.
  const std::vector<Rule> resolution_not_realms = {
      rule(allow, std::nullopt, {{{"has_custom_resolution", true}, {"is_quick_play_realms", false}}})};
  EXPECT_TRUE(rules_allow(resolution_not_realms, LaunchFeatures{.has_custom_resolution = true}));
  EXPECT_FALSE(rules_allow(resolution_not_realms,
                           LaunchFeatures{.has_custom_resolution = true, .is_quick_play_realms = true}));

  // Each known name is tried with only its own flag set. It must pass there and fail with every
  // other single flag, which catches a name tied to the wrong field.
  const std::pair<const char*, LaunchFeatures> flags[] = {
      {"is_demo_user", {.is_demo_user = true}},
      {"has_custom_resolution", {.has_custom_resolution = true}},
      {"has_quick_plays_support", {.has_quick_plays_support = true}},
      {"is_quick_play_singleplayer", {.is_quick_play_singleplayer = true}},
      {"is_quick_play_multiplayer", {.is_quick_play_multiplayer = true}},
      {"is_quick_play_realms", {.is_quick_play_realms = true}},
  };
  for (const auto& [name, only_this] : flags) {
    const std::vector<Rule> rules = {rule(allow, std::nullopt, {{{name, true}}})};
    EXPECT_TRUE(rules_allow(rules, only_this)) << name;
    for (const auto& [other, other_only] : flags) {
      if (std::string_view(other) != name) {
        EXPECT_FALSE(rules_allow(rules, other_only)) << name << " by " << other;
      }
    }
  }

  // Operating system and features must both match.
  const std::vector<Rule> windows_demo = {rule(allow, os("windows"), {{{"is_demo_user", true}}})};
  // "windows" is not the system these cases expect, so a matching feature alone does not make the
  // rule apply.
  EXPECT_FALSE(rules_allow(windows_demo, LaunchFeatures{.is_demo_user = true}));
}

}  // namespace
}  // namespace launch_core
