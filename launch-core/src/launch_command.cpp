/*
 * Builds the process that starts a version. After the Apple Silicon rewrite it checks the id and
 * main class, works out the directories, the class path and a substitution context. It then lays
 * down JVM arguments, the main class, game arguments and trailing switches, in that order. Every
 * path is derived from the root and the version's data, and nothing is looked up on disk. The
 * class path is joined once and serves both as ${classpath} and in the fallback JVM arguments.
 */
#include "launch_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "compatibility/mod.hpp"
#include "launch_arguments.hpp"
#include "maven.hpp"
#include "rules.hpp"
#include "utils/path_text.hpp"

namespace launch_core {

namespace fs = std::filesystem;

namespace {

// These main classes build their own module path and must not find the game's jar on the class path.
bool is_bootstrap_main_class(std::string_view main_class) {
  return main_class == "cpw.mods.bootstraplauncher.BootstrapLauncher" ||
         main_class == "net.minecraftforge.bootstrap.ForgeBootstrap";
}

// The jars of the allowed libraries in list order, then the client jar, each path once.
CoreResult<std::vector<fs::path>> class_path_entries(const fs::path& root, const VersionJson& version) {
  // seen keeps a path at the position where it first appeared, and a later library with the same
  // path is dropped. Libraries are judged under default features, not the launch's. A library with
  // an artifact uses its path. One with natives and no artifact is left out. Any other library is
  // located through its name as a Maven coordinate, and a bad name fails the whole build.
  std::vector<fs::path> entries;
  std::set<fs::path> seen;
  const auto add = [&](fs::path path) {
    if (seen.insert(path).second) entries.push_back(std::move(path));
  };
  const fs::path libraries = root / "libraries";
  for (const Library& library : version.libraries) {
    if (!rules_allow(library.rules, LaunchFeatures{})) continue;
    if (library.downloads && library.downloads->artifact) {
      add(libraries / library.downloads->artifact->path);
    } else if (!library.natives) {
      auto coordinate = parse_maven_coordinate(library.name);
      if (!coordinate) return std::unexpected(std::move(coordinate.error()));
      add(libraries / maven_coordinate_path(*coordinate));
    }
  }
  // mainClass and id are dereferenced here without a check, because build_launch_command refuses a
  // version lacking either before calling this. The folder comes from jar when it is set, else
  // from id: jar "1.20.1" gives versions/1.20.1/1.20.1.jar.
  if (!is_bootstrap_main_class(*version.mainClass)) {
    const std::string& name = version.jar ? *version.jar : *version.id;
    add(root / "versions" / name / (name + ".jar"));
  }
  return entries;
}

// Entries are joined with ':' and no trailing separator. An empty list gives an empty string.
std::string join_class_path(const std::vector<fs::path>& entries) {
  std::string text;
  for (const fs::path& entry : entries) {
    if (!text.empty()) text += ':';
    text += path_text(entry);
  }
  return text;
}

// Pieces at every single space, none dropped: "a  b" gives "a", "" and "b".
std::vector<std::string_view> split_on_spaces(std::string_view text) {
  // At the last piece, space is npos, and space - from is still large enough for substr to take
  // the rest. "a b" gives "a" then "b". An empty text gives one empty piece.
  std::vector<std::string_view> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t space = text.find(' ', from);
    pieces.push_back(text.substr(from, space - from));
    if (space == std::string_view::npos) return pieces;
    from = space + 1;
  }
}

bool contains(const std::vector<std::string>& args, std::string_view text) {
  return std::find(args.begin(), args.end(), text) != args.end();
}

void append(std::vector<std::string>& args, std::vector<std::string> more) {
  args.insert(args.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The window size unless the version's own arguments already carry it, then the switches the
// caller asked for.
void append_trailing_switches(std::vector<std::string>& args, const LaunchOptions& options) {
  // contains looks for an argument exactly equal to the switch. A --width already expanded from
  // the version's own arguments therefore suppresses this one.
  if (options.resolution) {
    if (!contains(args, "--width")) append(args, {"--width", fmt::to_string(options.resolution->width)});
    if (!contains(args, "--height")) append(args, {"--height", fmt::to_string(options.resolution->height)});
  }
  if (options.demo) args.emplace_back("--demo");
  if (options.server) {
    append(args, {"--server", options.server->host});
    if (options.server->port) append(args, {"--port", fmt::to_string(*options.server->port)});
  }
  if (options.disable_multiplayer) args.emplace_back("--disableMultiplayer");
  if (options.disable_chat) args.emplace_back("--disableChat");
}

}  // namespace

CoreResult<LaunchCommand> build_launch_command(const fs::path& root, const VersionJson& given,
                                               LaunchOptions options) {
  // The installer rewrote the version the same way, so the class path names the jars it fetched.
  const VersionJson version = apply_apple_silicon_compat(given, options.skip_compatibility);
  // Both checks come before anything reads id or mainClass, and class_path_entries relies on them.
  if (!version.id) return core_fail(core_error::MissingField{"version json", "id"});
  const std::string& id = *version.id;
  if (!version.mainClass) return core_fail(core_error::MissingField{id, "mainClass"});

  // options is taken by value, so moving its optionals out leaves the caller's copy untouched. The
  // defaults are <root>/versions/<id> and <root>/versions/<id>/natives.
  fs::path game_directory = std::move(options.game_directory).value_or(root / "versions" / id);
  fs::path natives_directory =
      std::move(options.natives_directory).value_or(root / "versions" / id / "natives");

  // A failure here can only be an invalid Maven coordinate, and it is passed on unchanged.
  auto entries = class_path_entries(root, version);
  if (!entries) return std::unexpected(std::move(entries.error()));

  // These two flags decide which ruled JVM and game arguments are kept.
  const LaunchFeatures features{.is_demo_user = options.demo,
                                .has_custom_resolution = options.resolution.has_value()};
  // context holds references to the local version and to options.account. Both live until the
  // function returns, and context is never returned.
  SubstitutionContext context{
      .root = root,
      .natives_directory = natives_directory,
      .game_directory = game_directory,
      .version = version,
      .account = options.account,
      .classpath = join_class_path(*entries),
      .launcher_name = std::move(options.launcher_name),
      .launcher_version = std::move(options.launcher_version),
      .version_type = version.type.value_or("release"),
      .assets_index_name = version.assets.value_or(id),
      .extra = {},
  };
  // The map starts empty, so both emplace calls take effect: a width of 854 makes
  // "${resolution_width}" become "854".
  if (options.resolution) {
    context.extra.emplace("${resolution_width}", fmt::to_string(options.resolution->width));
    context.extra.emplace("${resolution_height}", fmt::to_string(options.resolution->height));
  }

  // A bare "java" is left for whoever starts the process to find.
  fs::path program = std::move(options.java_path).value_or("java");

  std::vector<std::string> args = expand_arguments(version.arguments.jvm, context, features);
  // An empty result, whether the list had no entries or all were ruled out, falls back to these
  // four arguments. These four use the same natives directory and class path as the context.
  if (args.empty()) {
    // Versions from before the argument lists name no JVM arguments; these are what they need.
    args = {"-XstartOnFirstThread", fmt::format("-Djava.library.path={}", path_text(natives_directory)),
            "-cp", context.classpath};
  }
  args.push_back(*version.mainClass);

  // When minecraftArguments is present, it takes the place of arguments.game. It is split at
  // single spaces and each piece is substituted, so a double space leaves an empty argument.
  if (version.minecraftArguments) {
    for (std::string_view piece : split_on_spaces(*version.minecraftArguments)) {
      args.push_back(substitute_placeholders(piece, context));
    }
  } else {
    append(args, expand_arguments(version.arguments.game, context, features));
  }

  // The switches come last, so the checks for --width and --height see every JVM and game
  // argument.
  append_trailing_switches(args, options);

  return LaunchCommand{
      .program = std::move(program),
      .args = std::move(args),
      .working_directory = std::move(game_directory),
      .env = {},
  };
}

}  // namespace launch_core
