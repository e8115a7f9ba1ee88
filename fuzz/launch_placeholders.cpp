// The placeholders of a version's launch arguments. The argument and the values that come from
// outside (version id and type, asset index name, the player's name, the game folder, an extra
// value) are all taken from the input, split at NUL bytes, since a value may itself hold a
// placeholder that a later replacement then expands.
#include <array>
#include <string>
#include <string_view>

#include "launch_arguments.hpp"

namespace {

// The next NUL-terminated piece of `input`, or all of it.
std::string next_piece(std::string_view& input) {
  const auto end = input.find('\0');
  std::string piece(input.substr(0, end));
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return piece;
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
  (void)launch_core::substitute_placeholders(argument, context);
  return 0;
}
