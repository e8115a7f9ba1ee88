// The environment of the built launcher started as a player would, for the tests that start it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace launcher_test {

// A home of its own: the per-user folders below it, the data directory's parent at
// <home>/<data_home>, the fast setting under Xvfb, and the trace of the answers the page gets.
inline std::map<std::string, std::string> launcher_environment(const std::filesystem::path& home,
                                                               const std::string& data_home) {
  return {{"HOME", home.string()},
          {"XDG_DATA_HOME", (home / data_home).string()},
          {"XDG_CACHE_HOME", (home / "cache").string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
          {"THORNVALE_SHELL_TRACE", "1"}};
}

}  // namespace launcher_test
