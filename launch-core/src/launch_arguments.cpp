/*
 * Expands a version's argument list into final texts. Plain entries go straight to substitution.
 * Ruled entries are first checked with rules_allow against the launch features, then yield one
 * text or several. Substitution walks the fixed placeholder table in order, then the context's
 * extra map, and each step rewrites the whole string.
 */
#include "launch_arguments.hpp"

#include <array>
#include <utility>

#include "utils/path_text.hpp"

namespace launch_core {

namespace {

using Value = std::string (*)(const SubstitutionContext&);

// A captureless lambda converts to a plain function pointer, which lets the whole table be a
// constexpr array.
struct Placeholder {
  std::string_view text;
  Value value;
};

// The order matters: each pass reads the text the previous ones left.
constexpr std::array<Placeholder, 20> placeholders = {{
    {"${natives_directory}", [](const SubstitutionContext& c) { return path_text(c.natives_directory); }},
    {"${launcher_name}", [](const SubstitutionContext& c) { return c.launcher_name; }},
    {"${launcher_version}", [](const SubstitutionContext& c) { return c.launcher_version; }},
    {"${classpath}", [](const SubstitutionContext& c) { return c.classpath; }},
    {"${auth_player_name}", [](const SubstitutionContext& c) { return c.account.name(); }},
    {"${version_name}", [](const SubstitutionContext& c) { return c.version.id.value_or(""); }},
    {"${game_directory}", [](const SubstitutionContext& c) { return path_text(c.game_directory); }},
    {"${assets_root}", [](const SubstitutionContext& c) { return path_text(c.root / "assets"); }},
    {"${assets_index_name}", [](const SubstitutionContext& c) { return c.assets_index_name; }},
    {"${auth_uuid}", [](const SubstitutionContext& c) { return c.account.uuid(); }},
    {"${auth_access_token}",
     [](const SubstitutionContext& c) { return std::string(c.account.access_token()); }},
    {"${clientid}", [](const SubstitutionContext&) { return std::string(); }},
    {"${auth_xuid}", [](const SubstitutionContext&) { return std::string(); }},
    {"${user_type}", [](const SubstitutionContext&) { return std::string("msa"); }},
    {"${version_type}", [](const SubstitutionContext& c) { return c.version_type; }},
    {"${user_properties}", [](const SubstitutionContext&) { return std::string("{}"); }},
    {"${game_assets}",
     [](const SubstitutionContext& c) { return path_text(c.root / "assets" / "virtual" / "legacy"); }},
    {"${auth_session}", [](const SubstitutionContext& c) { return std::string(c.account.access_token()); }},
    {"${library_directory}", [](const SubstitutionContext& c) { return path_text(c.root / "libraries"); }},
    {"${classpath_separator}", [](const SubstitutionContext&) { return std::string(":"); }},
}};

// Replaces the occurrences found scanning left to right; an inserted value is not scanned again.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // The result is built in a new string, and each search runs over the original text from just
  // past the last match. An inserted value is therefore never searched again: replacing "${x}"
  // with "${x}${x}" in "a${x}" gives "a${x}${x}" and stops.
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, from)) {
    out.append(text, from, at - from);
    out += value;
    from = at + placeholder.size();
  }
  out.append(text, from);
  text = std::move(out);
}

}  // namespace

// Each pass sees the text the earlier passes left. A value holding a later placeholder is replaced
// in turn, but one holding an earlier placeholder stays as written.
std::string substitute_placeholders(std::string_view argument, const SubstitutionContext& context) {
  std::string text(argument);
  for (const auto& [placeholder, value] : placeholders) {
    // Values are worked out only for the placeholders present: most arguments hold none.
    if (text.find(placeholder) != std::string::npos) replace_all(text, placeholder, value(context));
  }
  // The extra map is unordered, so no order holds among its entries. Its values are not affected
  // by the fixed passes, which have already run.
  for (const auto& [placeholder, value] : context.extra) {
    if (text.find(placeholder) != std::string::npos) replace_all(text, placeholder, value);
  }
  return text;
}

// Output order follows input order. One ruled entry may add zero, one or several texts.
std::vector<std::string> expand_arguments(std::span<const ArgumentValue> arguments,
                                          const SubstitutionContext& context,
                                          const LaunchFeatures& features) {
  std::vector<std::string> out;
  for (const ArgumentValue& argument : arguments) {
    if (const auto* plain = std::get_if<ArgumentValue::Plain>(&argument)) {
      out.push_back(substitute_placeholders(*plain, context));
      continue;
    }
    const auto& ruled = std::get<ArgumentValue::Ruled>(argument);
    // A ruled entry whose rules refuse under these features adds nothing, not even an empty
    // string.
    if (!rules_allow(ruled.rules, features)) continue;
    if (const auto* one = std::get_if<StringOrVec::One>(&ruled.value)) {
      out.push_back(substitute_placeholders(*one, context));
    } else {
      // Each text of a list entry becomes its own argument, in list order.
      for (const auto& text : std::get<StringOrVec::Many>(ruled.value)) {
        out.push_back(substitute_placeholders(text, context));
      }
    }
  }
  return out;
}

}  // namespace launch_core
