// The placeholders of a version's launch arguments. The argument and the values that come from
// outside (version id and type, asset index name, the player's name, the game folder, an extra
// value) are all taken from the input, split at NUL bytes, since a value may itself hold a
// placeholder that a later replacement then expands.
//
// The result is checked against a model that reads the text once, left to right: a placeholder
// becomes its value, and that value is read only for the placeholders replaced after it, so no
// value is ever expanded twice and every other "${...}" stays as written. The model holds when
// every "$" of the texts opens a "${name}" of its own: then no placeholder can be pieced together
// from a value and the text around it. Whatever the input, an argument without any placeholder
// comes back unchanged.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "launch_arguments.hpp"
#include "utils/path_text.hpp"

namespace {

// The next NUL-terminated piece of `input`, or all of it.
std::string next_piece(std::string_view& input) {
  const auto end = input.find('\0');
  std::string piece(input.substr(0, end));
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return piece;
}

struct Placeholder {
  std::string_view text;
  std::string value;
};

// Every placeholder in the order of its replacement, with the value the context below gives it.
std::vector<Placeholder> placeholders(const launch_core::SubstitutionContext& context) {
  const std::string player(context.account.name());
  return {
      {"${natives_directory}", "/mc/natives"},
      {"${launcher_name}", "Thornvale"},
      {"${launcher_version}", "1.1.0"},
      {"${classpath}", "/mc/libraries/a.jar"},
      {"${auth_player_name}", player},
      {"${version_name}", context.version.id.value_or("")},
      {"${game_directory}", launch_core::path_text(context.game_directory)},
      {"${assets_root}", "/mc/assets"},
      {"${assets_index_name}", context.assets_index_name},
      {"${auth_uuid}", "0f1e2d3c"},
      {"${auth_access_token}", ""},
      {"${clientid}", ""},
      {"${auth_xuid}", ""},
      {"${user_type}", "msa"},
      {"${version_type}", context.version_type},
      {"${user_properties}", "{}"},
      {"${game_assets}", "/mc/assets/virtual/legacy"},
      {"${auth_session}", ""},
      {"${library_directory}", "/mc/libraries"},
      {"${classpath_separator}", ":"},
      {"${resolution_width}", context.extra.at("${resolution_width}")},
  };
}

// Whether every "$" of `text` opens a "${name}" whose name holds no "$" or "{".
bool dollars_open_names(std::string_view text) {
  for (auto at = text.find('$'); at != std::string_view::npos; at = text.find('$', at + 1)) {
    const auto close = text.find('}', at);
    if (close == std::string_view::npos || text.substr(at, 2) != "${" ||
        text.substr(at + 2, close - at - 2).find_first_of("${") != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// `text` after the replacements from number `first` on: a placeholder of one of them becomes its
// value as the replacements after its own leave it; every other byte stays.
std::string model(std::string_view text, std::size_t first, const std::vector<Placeholder>& table) {
  std::string out;
  while (!text.empty()) {
    const auto found = std::ranges::find_if(table.begin() + static_cast<std::ptrdiff_t>(first), table.end(),
                                            [&](const Placeholder& p) { return text.starts_with(p.text); });
    if (found == table.end()) {
      out += text.front();
      text.remove_prefix(1);
    } else {
      out += model(found->value, static_cast<std::size_t>(found - table.begin()) + 1, table);
      text.remove_prefix(found->text.size());
    }
  }
  return out;
}

void fail(const char* what, std::string_view argument, std::string_view result) {
  std::fprintf(stderr, "%s\nargument: %.*s\nresult:   %.*s\n", what, static_cast<int>(argument.size()),
               argument.data(), static_cast<int>(result.size()), result.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string argument = next_piece(input);
  launch_core::VersionJson version;
  version.id = next_piece(input);
  const launch_core::LaunchAccount account =
      launch_core::LaunchAccount::Offline{next_piece(input), "0f1e2d3c"};
  const launch_core::SubstitutionContext context{
      .root = "/mc",
      .natives_directory = "/mc/natives",
      .game_directory = next_piece(input),
      .version = version,
      .account = account,
      .classpath = "/mc/libraries/a.jar",
      .launcher_name = "Thornvale",
      .launcher_version = "1.1.0",
      .version_type = next_piece(input),
      .assets_index_name = next_piece(input),
      .extra = {{"${resolution_width}", next_piece(input)}},
  };
  const std::string result = launch_core::substitute_placeholders(argument, context);

  const auto table = placeholders(context);
  const bool has_placeholder =
      std::ranges::any_of(table, [&](const Placeholder& p) { return argument.contains(p.text); });
  if (!has_placeholder && result != argument)
    fail("an argument without placeholders changed", argument, result);
  const bool well_formed =
      std::ranges::all_of(table, [](const Placeholder& p) { return dollars_open_names(p.value); });
  if (well_formed && dollars_open_names(argument) && result != model(argument, 0, table)) {
    fail("placeholders not replaced one after another, each value once", argument, result);
  }
  return 0;
}
