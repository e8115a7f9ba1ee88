#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app_error.hpp"
#include "launch_command.hpp"
#include "manifest/manifest.hpp"
#include "store/settings.hpp"
#include "version_json.hpp"

namespace launcher {

// Adapts the launch core's command to this launcher: the JVM part becomes a 1024 MB initial heap,
// the user's maximum heap (at least 1024 MB), the community's JVM arguments, the user's, then the
// command's own JVM arguments without their heap options; the game joins the manifest's server
// (by quick play when the version knows it), goes full screen when asked, and runs behind the
// user's wrapper command when there is one. Fails only with Launch when the wrapper command's
// first word is empty; the command is then left as it was.
AppResult<void> apply_launch_settings(launch_core::LaunchCommand& command,
                                      const launch_core::VersionJson& version, const Settings& settings,
                                      const Manifest& manifest);

// Removes the first `count` arguments (all of them when there are fewer) and returns those that
// keep_jvm_arg accepts, in order.
std::vector<std::string> take_jvm_args(std::vector<std::string>& args, std::size_t count);

// False for a heap size option ("-Xmx..." or "-Xms...", exact case, the bare option included),
// which the launcher sets itself.
bool keep_jvm_arg(std::string_view arg);

// The words between runs of Unicode white space. Quotes and backslashes are ordinary characters.
std::vector<std::string> split_jvm_args(std::string_view text);

// Whether the version's game arguments offer "--quickPlayMultiplayer", plain or behind rules
// (which are not evaluated).
bool supports_quick_play(const launch_core::VersionJson& version);

}  // namespace launcher
