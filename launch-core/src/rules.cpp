/*
 * Decides whether rule lists apply, judged against a fixed macOS description. os_matches and
 * feature_matches each test one condition, rule_applies needs all of a rule's conditions, and
 * rules_allow lets the last applying rule decide.
 */
#include "rules.hpp"

#include <string_view>

namespace launch_core {
namespace {

// Rules judge the fixed platform, not the host: macOS on Apple Silicon.
constexpr std::string_view os_name = "osx";
constexpr std::string_view excluded_arch = "x86";

bool os_matches(const std::optional<RuleOs>& os) {
  if (!os) return true;
  // An absent name or arch matches anything, while a rule naming another system, or naming "x86",
  // never applies.
  if (os->name && *os->name != os_name) return false;
  return !os->arch || *os->arch != excluded_arch;
}

// A feature the launcher does not know is never set, so only "false" matches it.
bool feature_matches(std::string_view name, bool wanted, const LaunchFeatures& f) {
  const std::pair<std::string_view, bool> known[] = {
      {"is_demo_user", f.is_demo_user},
      {"has_custom_resolution", f.has_custom_resolution},
      {"has_quick_plays_support", f.has_quick_plays_support},
      {"is_quick_play_singleplayer", f.is_quick_play_singleplayer},
      {"is_quick_play_multiplayer", f.is_quick_play_multiplayer},
      {"is_quick_play_realms", f.is_quick_play_realms},
  };
  for (const auto& [known_name, set] : known) {
    if (known_name == name) return set == wanted;
  }
  // Example: an unknown feature wanted true fails the rule; wanted false, it passes.
  return !wanted;
}

bool rule_applies(const Rule& rule, const LaunchFeatures& features) {
  if (!os_matches(rule.os)) return false;
  if (!rule.features) return true;
  for (const auto& [name, wanted] : *rule.features) {
    if (!feature_matches(name, wanted, features)) return false;
  }
  return true;
}

}  // namespace

bool rules_allow(std::span<const Rule> rules, const LaunchFeatures& features) {
  if (rules.empty()) return true;
  bool allowed = false;
  for (const Rule& rule : rules) {
    // Example: the list [allow with no os, disallow for "osx"] sets true and then false, so the
    // result is false.
    if (rule_applies(rule, features)) allowed = rule.action == RuleAction::Allow;
  }
  return allowed;
}

}  // namespace launch_core
