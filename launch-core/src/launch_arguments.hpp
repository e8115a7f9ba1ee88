#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "launch_account.hpp"
#include "rules.hpp"
#include "version_json.hpp"

namespace launch_core {

// What the placeholders of a version's arguments stand for, assembled once per launch. It refers
// to the version and the account; both must outlive it.
struct SubstitutionContext {
  std::filesystem::path root;
  std::filesystem::path natives_directory;
  std::filesystem::path game_directory;
  const VersionJson& version;
  const LaunchAccount& account;
  std::string classpath;
  std::string launcher_name;
  std::string launcher_version;
  std::string version_type;       // the version's type, else "release"
  std::string assets_index_name;  // the version's assets, else its id
  // Placeholders with their values beyond the fixed set, such as "${resolution_width}".
  std::unordered_map<std::string, std::string> extra;
};

// The arguments in order: plain texts, and the texts of each ruled entry whose rules allow under
// `features`, every one with its placeholders replaced.
std::vector<std::string> expand_arguments(std::span<const ArgumentValue> arguments,
                                          const SubstitutionContext& context, const LaunchFeatures& features);

// Replaces every occurrence of the known placeholders, one placeholder after the other in a fixed
// order (so a value may itself hold a later placeholder), then those of `extra`. An unknown
// "${...}" is left as it stands.
std::string substitute_placeholders(std::string_view argument, const SubstitutionContext& context);

}  // namespace launch_core
