/*
 * Rewrites the launch core's command for this launcher in apply_launch_settings. The arguments
 * before the main class are taken out and their heap options dropped. The JVM part is then rebuilt
 * with the launcher's heap sizes and extra arguments, and the server join, full screen and an
 * optional wrapper are appended in that order. The wrapper text is split before any change and
 * applied only at the end.
 */
#include "launch/game_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <variant>

#include "launch/wrapper_command.hpp"
#include "text/white_space.hpp"
#include "utf8.hpp"

namespace launcher {
namespace {

using launch_core::ArgumentValue;
using launch_core::LaunchCommand;
using launch_core::StringOrVec;

constexpr std::string_view quick_play_switch = "--quickPlayMultiplayer";
constexpr std::uint32_t minimum_heap_mb = 1024;

// Whether one game argument entry can produce the quick-play switch.
bool offers_quick_play(const ArgumentValue& entry) {
  // A ruled entry matches when its single value is the switch or its list contains it.
  if (const auto* plain = std::get_if<ArgumentValue::Plain>(&entry)) return *plain == quick_play_switch;
  const StringOrVec& value = std::get<ArgumentValue::Ruled>(entry).value;
  if (const auto* one = std::get_if<StringOrVec::One>(&value)) return *one == quick_play_switch;
  const StringOrVec::Many& many = std::get<StringOrVec::Many>(value);
  return std::ranges::find(many, quick_play_switch) != many.end();
}

std::vector<std::string> new_jvm_part(std::vector<std::string> old_jvm_args, const Settings& settings,
                                      const Manifest& manifest) {
  std::vector<std::string> jvm{fmt::format("-Xms{}M", minimum_heap_mb),
                               fmt::format("-Xmx{}M", std::max(settings.maxRamMb, minimum_heap_mb))};
  jvm.insert(jvm.end(), manifest.java.extraJvmArgs.begin(), manifest.java.extraJvmArgs.end());
  std::ranges::move(split_jvm_args(settings.extraJvmArgs), std::back_inserter(jvm));
  std::ranges::move(old_jvm_args, std::back_inserter(jvm));
  return jvm;
}

void join_server(std::vector<std::string>& args, const launch_core::VersionJson& version,
                 const ServerInfo& server) {
  if (supports_quick_play(version)) {
    args.emplace_back(quick_play_switch);
    // With host "play.example.org" and port 25565 this appends "--quickPlayMultiplayer" and
    // "play.example.org:25565"; the other form appends four words.
    args.push_back(fmt::format("{}:{}", server.host, server.port));
  } else {
    args.insert(args.end(), {"--server", server.host, "--port", fmt::format("{}", server.port)});
  }
}

// The wrapper's program runs the game's program, which becomes its first argument after the
// wrapper's own.
void wrap(LaunchCommand& command, std::vector<std::string> words) {
  // Worked example: words ["env", "A=1"], program /usr/bin/java and args [x] become program "env"
  // with args ["A=1", "/usr/bin/java", "x"]. words must not be empty.
  std::vector<std::string> args(std::make_move_iterator(words.begin() + 1),
                                std::make_move_iterator(words.end()));
  args.push_back(launch_core::utf8_lossy(command.program.native()));
  std::ranges::move(command.args, std::back_inserter(args));
  command.program = std::move(words.front());
  command.args = std::move(args);
}

}  // namespace

AppResult<void> apply_launch_settings(LaunchCommand& command, const launch_core::VersionJson& version,
                                      const Settings& settings, const Manifest& manifest) {
  // Checked before anything changes, so a refused wrapper leaves the command whole.
  std::vector<std::string> wrapper = split_wrapper_command(settings.wrapperCommand);
  if (!wrapper.empty() && wrapper.front().empty()) {
    return app_fail(app_error::Launch{"la commande d'enveloppe ne commence par aucun programme"});
  }

  std::vector<std::string>& args = command.args;
  const std::string main_class = version.mainClass.value_or("");
  // When the main class is not among the arguments, the index equals the argument count, so
  // take_jvm_args treats every argument as part of the JVM part.
  const auto main_class_at = static_cast<std::size_t>(std::ranges::find(args, main_class) - args.begin());
  std::vector<std::string> jvm = new_jvm_part(take_jvm_args(args, main_class_at), settings, manifest);
  // The rebuilt JVM part goes back in front of what remains, which starts at the main class.
  args.insert(args.begin(), std::make_move_iterator(jvm.begin()), std::make_move_iterator(jvm.end()));

  join_server(args, version, manifest.server);
  if (settings.fullscreen) args.emplace_back("--fullscreen");
  // Wrapping comes last so the wrapper receives the program with every argument added above.
  if (!wrapper.empty()) wrap(command, std::move(wrapper));
  return {};
}

std::vector<std::string> take_jvm_args(std::vector<std::string>& args, std::size_t count) {
  const auto end = args.begin() + static_cast<std::ptrdiff_t>(std::min(count, args.size()));
  std::vector<std::string> kept;
  // Kept strings are moved out, and the whole range is erased afterwards, moved-from entries
  // included.
  std::ranges::copy_if(std::make_move_iterator(args.begin()), std::make_move_iterator(end),
                       std::back_inserter(kept), keep_jvm_arg);
  args.erase(args.begin(), end);
  return kept;
}

bool keep_jvm_arg(std::string_view arg) {
  return !arg.starts_with("-Xmx") && !arg.starts_with("-Xms");
}

std::vector<std::string> split_jvm_args(std::string_view text) {
  std::vector<std::string> words;
  for (text = skip_white_space(text); !text.empty(); text = skip_white_space(text)) {
    std::size_t end = 0;
    while (end < text.size() && white_space_size(text.substr(end)) == 0) ++end;
    words.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

bool supports_quick_play(const launch_core::VersionJson& version) {
  return std::ranges::any_of(version.arguments.game, offers_quick_play);
}

}  // namespace launcher
